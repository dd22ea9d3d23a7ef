#include "textengine/highlightcolors.h"

#include <cmath>

namespace textengine {

namespace {

constexpr double MinContrast = 4.5;

struct Look
{
    TextStyle style;
    int hue;           // -1: the palette's text colour
    double saturation; // 0..1
    bool bold;
    bool italic;
};

// Styles of one family share a hue: element names and selectors, attribute
// names and property names, attribute values and strings.
const Look looks[] = {
    {TextStyle::Normal, -1, 0, false, false},
    {TextStyle::Tag, 215, 0.75, false, false},
    {TextStyle::AttributeName, 28, 0.70, false, false},
    {TextStyle::AttributeValue, 135, 0.60, false, false},
    {TextStyle::Comment, 90, 0.30, false, true},
    {TextStyle::Entity, 325, 0.70, false, false},
    {TextStyle::Doctype, 200, 0.25, true, false},
    {TextStyle::Keyword, 245, 0.65, true, false},
    {TextStyle::String, 135, 0.60, false, false},
    {TextStyle::Number, 178, 0.80, false, false},
    {TextStyle::Variable, 290, 0.50, false, false},
    {TextStyle::Property, 28, 0.70, false, false},
    {TextStyle::Selector, 215, 0.75, true, false},
    {TextStyle::ProcessingDelimiter, 0, 0.75, true, false},
    {TextStyle::Error, 0, 0.85, false, false},
};
static_assert(sizeof(looks) / sizeof(looks[0]) == int(TextStyle::Error) + 1);

double linear(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &c)
{
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// The hue at the lightness nearest the middle that stands out from base:
// starting where it is most colourful, moving away from the base.
QColor readable(int hue, double saturation, const QColor &base)
{
    // Black and white stand out equally from a base of this luminance.
    const bool darken = luminance(base) > 0.179;
    double lightness = darken ? 0.42 : 0.68;
    QColor c = QColor::fromHslF(hue / 360.0, saturation, lightness);
    while (contrastRatio(c, base) < MinContrast && lightness > 0.0 && lightness < 1.0) {
        lightness = qBound(0.0, lightness + (darken ? -0.02 : 0.02), 1.0);
        c = QColor::fromHslF(hue / 360.0, saturation, lightness);
    }
    return c;
}

} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

QList<QTextCharFormat> highlightFormats(const QPalette &palette)
{
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    QList<QTextCharFormat> formats;
    for (const Look &look : looks) {
        QTextCharFormat f;
        f.setForeground(look.hue < 0 ? palette.color(QPalette::Active, QPalette::Text)
                                     : readable(look.hue, look.saturation, base));
        if (look.bold)
            f.setFontWeight(QFont::Bold);
        if (look.italic)
            f.setFontItalic(true);
        if (look.style == TextStyle::Error) {
            f.setUnderlineStyle(QTextCharFormat::WaveUnderline);
            f.setUnderlineColor(f.foreground().color());
        }
        formats << f;
    }
    return formats;
}

QColor foundMarkColour(const QPalette &palette)
{
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    QList<QColor> inks;
    for (const QTextCharFormat &f : highlightFormats(palette))
        inks.append(f.foreground().color());
    // Of the lightnesses that set the mark off from the base, the one whose
    // worst contrast with any ink is best.
    QColor best = QColor::fromHslF(50 / 360.0, 0.95, 0.5);
    double bestWorst = 0;
    for (int step = 5; step <= 95; ++step) {
        const QColor c = QColor::fromHslF(50 / 360.0, 0.95, step / 100.0);
        // Set off by its hue as much as by its lightness.
        const int distance = qAbs(c.red() - base.red()) + qAbs(c.green() - base.green()) +
                             qAbs(c.blue() - base.blue());
        if (distance < 90)
            continue;
        double worst = 21;
        for (const QColor &ink : std::as_const(inks))
            worst = qMin(worst, contrastRatio(c, ink));
        if (worst > bestWorst) {
            bestWorst = worst;
            best = c;
        }
    }
    return best;
}

} // namespace textengine
