/*
 * Feeds XML to expat in chunks and passes element starts and ends to a Handler, so a large file is
 * never held in memory whole by parseFile. The handler gets the stream itself and can call stop to
 * end early; stopped_ then silences later callbacks and ends the feeding loops. Neither parse
 * method reports an error, so a handler has to notice for itself whether it saw what it needed.
 */
#include "main/library/XmlStream.h"

#include <expat.h>

#include <algorithm>

#include "platform/files/FileApi.h"
#include "platform/files/ReadFile.h"

namespace cratel {

namespace {

constexpr size_t chunkSize = 256 * 1024;

}  // namespace

XmlStream::XmlStream(Handler& handler) : handler_(handler), parser_(XML_ParserCreate(nullptr)) {
    if (!parser_) return;
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(
        parser_,
        [](void* data, const XML_Char* name, const XML_Char** attributes) {
            auto* self = static_cast<XmlStream*>(data);
            // expat may still deliver some callbacks after being stopped, such as the end of an
            // empty element, hence the check.
            if (!self->stopped_) self->handler_.start(*self, name, attributes);
        },
        [](void* data, const XML_Char* name) {
            auto* self = static_cast<XmlStream*>(data);
            if (!self->stopped_) self->handler_.end(*self, name);
        });
    XML_SetEntityDeclHandler(parser_, [](void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                         const XML_Char*, const XML_Char*, const XML_Char*) {
        // A document that declares an entity is abandoned at the declaration, before the entity
        // can be expanded in its content.
        static_cast<XmlStream*>(data)->stop();
    });
}

XmlStream::~XmlStream() {
    if (parser_) XML_ParserFree(parser_);
}

void XmlStream::stop() {
    if (stopped_) return;
    stopped_ = true;
    // XML_FALSE makes the stop final: the parser cannot be resumed.
    if (parser_) XML_StopParser(parser_, XML_FALSE);
}

bool XmlStream::feed(const char* data, size_t size, bool last) {
    if (!parser_ || stopped_) return false;
    return XML_Parse(parser_, data, static_cast<int>(size), last ? XML_TRUE : XML_FALSE) == XML_STATUS_OK && !stopped_;
}

void XmlStream::parseBytes(std::string_view bytes) {
    // The body runs once even for empty input, so expat still gets its final call. 600 KB go in as
    // 256, 256 and 88 KB, the last marked as final.
    do {
        const size_t n = std::min(bytes.size(), chunkSize);
        if (!feed(bytes.data(), n, n == bytes.size())) return;
        bytes.remove_prefix(n);
    } while (!bytes.empty());
}

void XmlStream::parseFile(const std::string& path) {
    files::ReadFile file(path);
    if (!file.isOpen() || !parser_) return;
    int64_t offset = 0;
    for (;;) {
        // Reading straight into expat's own buffer saves a copy.
        void* buffer = XML_GetBuffer(parser_, static_cast<int>(chunkSize));
        if (!buffer) return;
        const ssize_t n = files::fileApi().pread(file.fd(), buffer, chunkSize, offset);
        if (n < 0) return;
        offset += n;
        // The end of the file is passed on as an empty final chunk, which lets expat finish the
        // document.
        if (XML_ParseBuffer(parser_, static_cast<int>(n), n == 0 ? XML_TRUE : XML_FALSE) != XML_STATUS_OK || stopped_) return;
        if (n == 0) return;
    }
}

const char* XmlStream::attribute(const char** attributes, std::string_view name) {
    if (!attributes) return nullptr;
    // Names and values alternate and a null name ends the list. The returned value belongs to
    // expat and is valid only during the callback.
    for (const char** a = attributes; a[0]; a += 2) {
        if (name == a[0]) return a[1];
    }
    return nullptr;
}

}  // namespace cratel
