#pragma once
// Symbol images: small monochrome pictures drawn in the colour of the text around them
// ("template" images). A name is looked up in the desktop's icon theme, as the "-symbolic"
// icon of its freedesktop equivalent where it has one, then among the program's own pictures
// (share/cratel/symbols/NAME.svg). Main thread only.
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>

namespace cratel {

class Symbol {
public:
    // The first of `names` that exists, at `size` points and `weight` when a size is given;
    // else the program's picture `fallback`; else nothing. `description` is the text that
    // assistive technology reads for it.
    static std::optional<Symbol> image(const QStringList& names, const QString& fallback,
                                       std::optional<double> size = std::nullopt, QFont::Weight weight = QFont::Normal,
                                       const QString& description = {});
    // One symbol name, without a fallback picture.
    static std::optional<Symbol> named(const QString& name);

    // The name that was found: one of the symbol names, or the fallback.
    const QString& name() const { return name_; }
    bool fromIconTheme() const { return !themeIcon_.isNull(); }
    std::optional<double> pointSize() const { return pointSize_; }
    QFont::Weight weight() const { return weight_; }
    const QString& description() const { return description_; }

    // The same symbol at another size and weight (the weight thickens or thins the program's
    // own line pictures; theme icons keep theirs).
    Symbol configured(double pointSize, QFont::Weight weight) const;
    // Square edge in logical pixels of a symbol of `pointSize` points.
    static int edgeFor(double pointSize);
    // edgeFor(pointSize()), or `unsized` when no size was given.
    int edge(int unsized = 16) const;
    // The symbol's shape filled with `tint`, `edge` logical pixels square at `dpr`.
    QImage render(int edge, qreal dpr, const QColor& tint) const;
    // An icon for buttons, menus and the tray: `tint` at any size, fainter when disabled.
    QIcon icon(const QColor& tint) const;

private:
    static std::optional<Symbol> find(const QString& name, bool useIconTheme);

    QString name_;
    QIcon themeIcon_;
    QByteArray svg_;
    std::optional<double> pointSize_;
    QFont::Weight weight_ = QFont::Normal;
    QString description_;
};

}  // namespace cratel
