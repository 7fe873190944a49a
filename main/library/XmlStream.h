#pragma once
// Streams an XML file through expat, element by element, without building a tree. A handler
// can stop the parse from inside an event; a document that declares entities is refused
// (entity expansion is the way to blow a small file up into gigabytes).
#include <string>
#include <string_view>

typedef struct XML_ParserStruct* XML_Parser;

namespace cratel {

class XmlStream {
public:
    class Handler {
    public:
        virtual ~Handler() = default;
        // `attributes` alternates names and values and ends with a null pointer.
        virtual void start(XmlStream& stream, const char* name, const char** attributes) = 0;
        virtual void end(XmlStream& stream, const char* name) = 0;
    };

    explicit XmlStream(Handler& handler);
    ~XmlStream();
    XmlStream(const XmlStream&) = delete;
    XmlStream& operator=(const XmlStream&) = delete;

    // Runs to the end, to the first error or to stop(); the outcome is not reported.
    // Unreadable files (and anything but a regular file) give no events.
    void parseFile(const std::string& path);
    void parseBytes(std::string_view bytes);
    void stop();

    // The value of an attribute, or nullptr when the element has none of that name.
    static const char* attribute(const char** attributes, std::string_view name);

private:
    bool feed(const char* data, size_t size, bool last);

    Handler& handler_;
    XML_Parser parser_;
    bool stopped_ = false;
};

}  // namespace cratel
