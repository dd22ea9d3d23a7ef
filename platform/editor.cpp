#include "platform/editor.h"

#include "platform/keychars.h"
#include "platform/printout.h"
#include "textengine/highlightcolors.h"
#include "textengine/highlighters.h"
#include "textengine/linestates.h"
#include "textengine/textview.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

static constexpr int standardPointSize = 10;

// Falls back to the system's fixed-width font when the named one is not installed. The size is set
// after that choice, so it holds for either font.
static QFont editorFont(int pointSize)
{
    QFont font(QStringLiteral("Courier New CE"));
    if (!QFontInfo(font).exactMatch())
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(pointSize);
    return font;
}

static QColor mixed(const QColor &a, const QColor &b, qreal t)
{
    return textengine::TextView::mixedColour(a, b, t);
}

Editor::Editor(QWidget *parent) : QWidget(parent)
{
    m_format.lineBreak = textfile::platformLineBreak();
    m_view = new textengine::TextView(this);
    m_view->setCore(&m_core);
    m_view->setFont(editorFont(standardPointSize));
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setFocusProxy(m_view);

    // The flag is right before anyone hears of the change.
    connect(&m_core, &textengine::EditingCore::textChanged, this, [this] {
        const bool wasModified = m_modified;
        if (!m_loading)
            m_modified = m_core.historyDepth() == 1 || !m_core.isClean();
        QPointer<Editor> alive(this);
        Q_EMIT changed();
        if (alive && wasModified && !m_modified && !m_loading)
            Q_EMIT savedTextAgain();
    });
    connect(&m_document, &textengine::TextDocument::changed, this, [this] { ++m_version; });
    connect(&m_document, &textengine::TextDocument::changed, this, &Editor::moveSpellingMarks);
    connect(&m_document, &textengine::TextDocument::changed, this,
            [this](const textengine::TextChange &change) {
                if (m_ownStates)
                    m_ownStates->documentChanged(change);
            });
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, &Editor::viewMoved);
    connect(this, &Editor::viewMoved, this, &Editor::markFound);
    connect(m_view, &textengine::TextView::foldsChanged, this, &Editor::markFound);
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this, &Editor::markFound);
    connect(m_view, &textengine::TextView::keyReleased, this, &Editor::keyReleased);
    connect(m_view, &textengine::TextView::leftButtonReleased, this, &Editor::leftClicked);

    // The matching tag is looked for once the events of a key or a click are
    // over, not once for each change they make.
    m_tagTimer.setSingleShot(true);
    m_tagTimer.setInterval(100);
    connect(&m_tagTimer, &QTimer::timeout, this, &Editor::markTags);
    connect(m_view, &textengine::TextView::cursorPositionChanged, &m_tagTimer,
            qOverload<>(&QTimer::start));
    connect(m_view, &textengine::TextView::textChanged, this, [this] {
        // Marks at the old offsets would stand on the wrong characters meanwhile.
        if (!m_markedTags.isEmpty() || m_markedBrackets.partner >= 0) {
            m_markedTags.clear();
            m_markedBrackets = {};
            showMarks();
        }
        m_tagTimer.start();
        updateGutterWidth();
        markFound();
    });

    m_languageHighlighter = textengine::highlighterForFileName(QString());
    applyColours();
    m_view->setFolding(true);
    applyHighlighter();
    setLineNumbers(true);
}

Editor::~Editor()
{
    Q_EMIT aboutToGo();
    // The view reads the document to its end; it goes first, and without
    // this editor watching it while it is taken apart.
    m_view->viewport()->removeEventFilter(this);
    m_view->removeEventFilter(this);
    delete m_view;
    m_view = nullptr;
}

int Editor::selStart() const
{
    return int(m_core.selectionStart());
}

// A negative offset is taken as 0; the upper end is left to the view.
void Editor::setSelStart(int offset)
{
    m_view->setCursorPosition(qMax(0, offset));
}

int Editor::selLength() const
{
    return int(m_core.selectionEnd() - m_core.selectionStart());
}

void Editor::setSelLength(int length)
{
    const qsizetype start = m_core.selectionStart();
    m_view->setSelection(start, start + qMax(0, length));
}

void Editor::replaceSelection(const QString &text)
{
    // With one level of undo the program's insertions cannot be undone.
    m_core.insert(text, textengine::EditKind::Insertion);
    m_view->ensureCursorVisible();
}

bool Editor::hasSelection() const
{
    return m_core.hasSelection();
}

QPoint Editor::caretPos() const
{
    const qsizetype end = m_core.selectionEnd();
    const qsizetype line = m_document.lineOfOffset(end);
    return QPoint(int(end - m_document.lineStart(line)), int(line));
}

int Editor::lineCount() const
{
    return int(m_document.lineCount());
}

// An index outside the document gives an empty string, so callers may look one line past either
// end; lineStart has no such check.
QString Editor::line(int i) const
{
    return i >= 0 && i < m_document.lineCount() ? m_document.lineText(i) : QString();
}

int Editor::lineStart(int i) const
{
    return int(m_document.lineStart(i));
}

int Editor::length() const
{
    return int(m_document.length());
}

QString Editor::text() const
{
    return m_document.toString();
}

// Collects the output of fileBytes in a buffer of its own, so bytes keeps its old content when
// encoding fails.
bool Editor::encode(QByteArray &bytes, QString &problem) const
{
    QByteArray out;
    out.reserve(m_document.length() + 16);
    const bool made = fileBytes()(
        [&out](QByteArrayView chunk) {
            out.append(chunk);
            return true;
        },
        problem);
    if (made)
        bytes = std::move(out);
    return made;
}

textfile::ByteProducer Editor::fileBytes() const
{
    return textfile::textBytes(m_document.snapshot(), m_format);
}

bool Editor::startsWithByteOrderMark() const
{
    return m_document.charAt(0) == QChar(0xFEFF);
}

void Editor::chooseFileFormat(const textfile::Format &format, bool byteOrderMark)
{
    // UTF-16 writes its mark itself, an 8-bit encoding has none.
    const bool mark = byteOrderMark && format.encoding == textfile::Encoding::Utf8;
    const bool has = startsWithByteOrderMark();
    if (mark != has)
        replaceRange(0, has ? 1 : 0, mark ? QString(QChar(0xFEFF)) : QString());
    m_format = format;
    // A save under way writes the format it began with.
    ++m_version;
    setModified(true);
    Q_EMIT formatChosen();
}

bool Editor::declaredEncoding(textfile::Encoding &encoding) const
{
    // The head of the file as bytes: the declaration is ASCII in every encoding read.
    constexpr qsizetype kHead = 1024;
    const QByteArray head = m_document.text(0, kHead).toUtf8().left(kHead);
    return textfile::declaredEncoding(head, encoding);
}

textengine::TextSnapshot Editor::snapshot() const
{
    return m_document.snapshot();
}

void Editor::load(const QString &text, const textfile::Format &format, QByteArray breakKinds)
{
    load(textengine::LoadedText(text), format, std::move(breakKinds));
}

void Editor::load(textengine::LoadedText text, const textfile::Format &format,
                  QByteArray breakKinds)
{
    m_loading = true;
    m_format = format;
    m_mixedBreaks = !breakKinds.isEmpty();
    m_document.setText(std::move(text), std::move(breakKinds));
    m_loading = false;
    setModified(false);
    m_core.clearHistory();
    m_view->setCursorPosition(0);
}

void Editor::setReadOnly(bool readOnly)
{
    m_core.setReadOnly(readOnly);
}

bool Editor::isReadOnly() const
{
    return m_core.isReadOnly();
}

void Editor::setModified(bool modified)
{
    m_modified = modified;
    if (modified)
        m_core.forgetClean();
    else
        m_core.markClean();
}

Editor::SavePoint Editor::savePoint()
{
    return SavePoint{m_document.snapshot(), m_format, m_version, m_core.cleanPoint()};
}

void Editor::setSaved(const SavePoint &point)
{
    // The file has one break style now: the breaks as first read are gone from it.
    if (!point.format.ownBreaks && !m_format.ownBreaks)
        m_mixedBreaks = false;
    if (!changedSince(point)) {
        setModified(false);
        return;
    }
    // With one step of undo every change since counts; a deeper history knows
    // whether undo comes back to the saved text, unless the format chosen
    // since makes every text differ from the file.
    if (m_core.historyDepth() > 1 && point.format == m_format)
        m_core.markClean(point.state);
    else
        m_core.forgetClean();
    // Undone back to the text saved while the save ran.
    if (m_core.isClean())
        setModified(false);
}

void Editor::undoOnce()
{
    if (m_core.historyDepth() == 1 && m_core.canRedo())
        m_core.redo();
    else if (m_core.canUndo())
        m_core.undo();
    m_view->ensureCursorVisible();
}

bool Editor::canUndo() const
{
    return m_core.canUndo() || (m_core.historyDepth() == 1 && m_core.canRedo());
}

void Editor::setHistoryDepth(int steps)
{
    m_core.setHistoryDepth(steps);
}

void Editor::redo()
{
    if (m_core.historyDepth() > 1 && m_core.canRedo()) {
        m_core.redo();
        m_view->ensureCursorVisible();
    }
}

bool Editor::canRedo() const
{
    return m_core.historyDepth() > 1 && m_core.canRedo();
}

void Editor::applyEdit(const textengine::TextEdit &edit, textengine::EditKind kind)
{
    m_core.apply(edit, kind);
    m_view->ensureCursorVisible();
}

void Editor::type(const QString &text)
{
    m_core.type(text);
    m_view->ensureCursorVisible();
}

int Editor::tabWidth() const
{
    return m_view->tabWidth();
}

void Editor::copy()
{
    m_view->copy();
}

void Editor::cut()
{
    m_view->cut();
}

void Editor::paste()
{
    m_view->paste();
}

bool Editor::canPaste() const
{
    return m_view->canPaste();
}

void Editor::selectAll()
{
    m_view->selectAll();
}

void Editor::ensureCaretVisible()
{
    m_view->ensureCursorVisible();
}

void Editor::setFileName(const QString &fileName)
{
    m_languageHighlighter = textengine::highlighterForFileName(fileName);
    applyHighlighter();
}

void Editor::setHighlighting(bool on)
{
    m_highlighting = on;
    applyHighlighter();
}

const textengine::Highlighter *Editor::highlighter() const
{
    return m_view->highlighter();
}

std::function<textengine::HighlightState(qsizetype)> Editor::languageLineStates() const
{
    textengine::LineStates *states = m_view->lineStates();
    if (!m_languageHighlighter)
        return {};
    if (!states || states->highlighter() != m_languageHighlighter) {
        // Not coloured on screen: states of its own, kept from one command
        // (one key) to the next, so that only the first one works them out.
        if (!m_ownStates) {
            m_ownStates = std::make_unique<textengine::LineStates>(&m_document);
            m_ownStates->setHighlighter(m_languageHighlighter);
        }
        states = m_ownStates.get();
    }
    return [states](qsizetype line) { return states->stateAt(line); };
}

void Editor::applyHighlighter()
{
    const textengine::Highlighter *h = m_highlighting ? m_languageHighlighter : nullptr;
    if (m_view->highlighter() != h)
        m_view->setHighlighter(h);
    m_view->setFoldLanguage(m_languageHighlighter);
    if (m_ownStates && (h || m_ownStates->highlighter() != m_languageHighlighter))
        m_ownStates.reset();
    markTags();
}

// Compares with the one shared HTML highlighter by address. It looks at the language of the file,
// so it stays true while highlighting is switched off.
bool Editor::markup() const
{
    return m_languageHighlighter == &textengine::htmlHighlighter();
}

void Editor::applyColours()
{
    // The editor's own palette: its text area takes the new one only after
    // the editor has been told of it.
    const QList<QTextCharFormat> formats = textengine::highlightFormats(palette());
    for (qsizetype i = 0; i < formats.size(); ++i)
        m_view->setStyleFormat(textengine::TextStyle(i), formats.at(i));
    m_markedTags.clear();
    m_markedBrackets = {};
    markTags();
    m_view->updateGutter();
}

void Editor::markTags()
{
    QList<tagscan::TagSpan> tags;
    if (m_highlighting && markup()) {
        const tagscan::MatchedTag m = tagscan::matchingTag(m_document, m_core.position());
        for (const tagscan::TagSpan &t : {m.tag, m.match})
            if (t.isValid())
                tags.append(t);
    }
    // Only the tag under the caret found is nothing worth marking.
    if (tags.size() < 2)
        tags.clear();
    std::sort(tags.begin(), tags.end(), [](const tagscan::TagSpan &a, const tagscan::TagSpan &b) {
        return a.offset < b.offset;
    });
    BracketPair brackets;
    if (m_bracketFinder)
        brackets = m_bracketFinder(*this, m_core.position());
    if (brackets.bracket < 0 || brackets.partner < 0)
        brackets = {};
    const bool same = brackets.bracket == m_markedBrackets.bracket &&
                      brackets.partner == m_markedBrackets.partner &&
                      tags.size() == m_markedTags.size() &&
                      std::equal(tags.begin(), tags.end(), m_markedTags.begin(),
                                 [](const tagscan::TagSpan &a, const tagscan::TagSpan &b) {
                                     return a.offset == b.offset && a.length == b.length;
                                 });
    if (same)
        return;
    m_markedTags = tags;
    m_markedBrackets = brackets;
    showMarks();
}

void Editor::showMarks()
{
    if (!m_view)
        return; // being taken apart
    QList<textengine::TextView::ExtraHighlight> marks;
    QTextCharFormat tag;
    tag.setBackground(
        mixed(palette().color(QPalette::Base), palette().color(QPalette::Highlight), 0.30));
    for (const tagscan::TagSpan &t : std::as_const(m_markedTags))
        marks.append({t.offset, t.length, tag});
    if (m_markedBrackets.partner >= 0)
        for (const qsizetype at : {m_markedBrackets.bracket, m_markedBrackets.partner})
            marks.append({at, 1, tag});
    QTextCharFormat found;
    found.setBackground(textengine::foundMarkColour(palette()));
    for (const Range &r : std::as_const(m_foundMarks))
        marks.append({r.start, r.length, found});
    QTextCharFormat misspelt;
    misspelt.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    misspelt.setUnderlineColor(QColor(220, 0, 0));
    for (const Range &r : std::as_const(m_spellingMarks))
        marks.append({r.start, r.length, misspelt});
    m_view->setExtraHighlights(marks);
}

void Editor::setWordWrap(bool on)
{
    // Wrapped lines leave nothing to scroll sideways.
    m_view->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    m_view->setWordWrap(on);
}

bool Editor::wordWrap() const
{
    return m_view->wordWrap();
}

void Editor::setFoundMarks(const std::optional<textengine::TextSearch> &search)
{
    m_foundSearch = search;
    markFound();
}

void Editor::markFound()
{
    // So many in sight leave the text hard to read anyway.
    constexpr qsizetype kMostMarks = 5000;
    QList<Range> marks;
    if (m_view && m_foundSearch && m_foundSearch->isValid()) {
        // The offsets each row in sight shows, neighbouring ones joined.
        const int rowHeight = m_view->lineHeight();
        const int width = m_view->viewport()->width();
        qsizetype from = -1;
        qsizetype to = -1;
        const auto mark = [&] {
            if (from < 0)
                return;
            const QList<textengine::SearchMatch> found =
                m_foundSearch->matchesIn(m_document, from, to, kMostMarks - marks.size());
            for (const textengine::SearchMatch &m : found)
                marks.append({m.offset, m.length});
        };
        for (int y = rowHeight / 2; y < m_view->viewport()->height() + rowHeight / 2;
             y += rowHeight) {
            const qsizetype a = m_view->offsetAt(QPoint(0, y));
            const qsizetype b = m_view->offsetAt(QPoint(width, y));
            // A row that goes on where the last one ended (a break between).
            if (from >= 0 && a >= from && a <= to + 2) {
                to = std::max(to, b);
                continue;
            }
            mark();
            from = a;
            to = b;
        }
        mark();
    }
    const bool same = marks.size() == m_foundMarks.size() &&
                      std::equal(marks.begin(), marks.end(), m_foundMarks.begin(),
                                 [](const Range &a, const Range &b) {
                                     return a.start == b.start && a.length == b.length;
                                 });
    if (same)
        return;
    m_foundMarks = marks;
    showMarks();
}

void Editor::setSpellingMarks(const QList<Range> &marks)
{
    if (marks.size() == m_spellingMarks.size() &&
        std::equal(marks.begin(), marks.end(), m_spellingMarks.begin(),
                   [](const Range &a, const Range &b) {
                       return a.start == b.start && a.length == b.length;
                   }))
        return;
    m_spellingMarks = marks;
    showMarks();
}

void Editor::moveSpellingMarks(const textengine::TextChange &change)
{
    if (m_spellingMarks.isEmpty())
        return;
    const qsizetype end = change.offset + change.removedLength;
    const qsizetype shift = change.insertedLength - change.removedLength;
    QList<Range> kept;
    for (Range r : std::as_const(m_spellingMarks)) {
        if (r.start + r.length < change.offset) {
            kept.append(r);
        } else if (r.start > end) {
            r.start += shift;
            kept.append(r);
        }
    }
    m_spellingMarks = kept;
    showMarks();
}

qsizetype Editor::firstVisibleLine() const
{
    return m_view->firstVisibleLine();
}

qsizetype Editor::visibleLineCount() const
{
    return m_view->visibleLineCount();
}

qsizetype Editor::lineBelow(qsizetype line) const
{
    return m_view->lineBelow(line);
}

void Editor::setContextMenuHook(std::function<void(QMenu *menu, qsizetype offset)> hook)
{
    if (!m_view)
        return;
    m_view->setContextMenuHook(std::move(hook));
}

void Editor::setBracketFinder(BracketFinder finder)
{
    m_bracketFinder = std::move(finder);
    markTags();
}

void Editor::setShowWhitespace(bool on)
{
    m_view->setShowWhitespace(on);
}

bool Editor::showWhitespace() const
{
    return m_view->showWhitespace();
}

void Editor::setBlockSelection(bool on)
{
    m_core.setBlockMode(on);
}

// Zeroing the digit count makes updateGutterWidth set the gutter even if the number of digits is
// the one last used.
void Editor::setLineNumbers(bool on)
{
    m_lineNumbers = on;
    m_gutterDigits = 0;
    updateGutterWidth();
}

// Runs after every text change, so it returns early unless the number of digits differs. A caller
// that changes the font must zero m_gutterDigits first, or the old width stays.
void Editor::updateGutterWidth()
{
    if (!m_lineNumbers) {
        if (m_view->gutterWidth() > 0)
            m_view->setGutter(0, nullptr);
        return;
    }
    // Room for three digits at least, so that it does not widen on the first lines.
    int digits = 3;
    // Up to 999 lines the count stays 3. For 25,000 lines the loop passes at 25,000 and 2,500 and
    // stops at 250, which gives 5.
    for (qsizetype n = m_document.lineCount(); n >= 1000; n /= 10)
        ++digits;
    if (digits == m_gutterDigits && m_view->gutterWidth() > 0)
        return;
    m_gutterDigits = digits;
    const QFontMetricsF metrics(m_view->font());
    const qreal advance = metrics.horizontalAdvance(u'9');
    // One and a half digits are left for the margins: with digits 8 pixels wide and three of them,
    // 8 * 4.5 makes 36.
    const int width = int(std::ceil(advance * (digits + 1.5)));
    m_view->setGutter(width,
                      [this](QPainter &painter, const QRect &rect) { paintGutter(painter, rect); });
}

void Editor::paintGutter(QPainter &painter, const QRect &rect)
{
    const QPalette &pal = palette();
    const QColor base = pal.color(QPalette::Base);
    const QColor text = pal.color(QPalette::Text);
    const QColor background = mixed(base, text, 0.04);
    painter.fillRect(rect, background);
    const int width = m_view->gutterWidth();
    const int height = m_view->lineHeight();
    const QFont font = m_view->font();
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const qreal right = width - metrics.horizontalAdvance(u'9') * 0.75;
    const qsizetype current = m_document.lineOfOffset(m_core.position());
    const qsizetype count = m_document.lineCount();
    // Lines folded away are left out.
    for (qsizetype line = m_view->firstVisibleLine(); line < count;
         line = m_view->lineBelow(line)) {
        const int top = m_view->lineTop(line);
        if (top > rect.bottom())
            break;
        if (top + height <= rect.top())
            continue;
        if (line == current) {
            // Across the fold markers' column too.
            painter.fillRect(QRect(0, top, painter.device()->width(), height),
                             mixed(base, text, 0.10));
            painter.setPen(text);
        } else {
            painter.setPen(mixed(text, background, 0.45));
        }
        const QString number = QString::number(line + 1);
        painter.drawText(QPointF(right - metrics.horizontalAdvance(number), top + metrics.ascent()),
                         number);
    }
}

void Editor::toggleFold()
{
    m_view->toggleFoldAtCaret();
}

void Editor::unfoldAll()
{
    m_view->unfoldAll();
}

// The limits keep the point size between 4 and 40, so the font never gets a size of zero or less.
// The digits are zeroed because their width changes with the font while their number does not.
void Editor::setZoom(int steps)
{
    m_zoom = std::clamp(steps, minZoom, maxZoom);
    m_view->setFont(editorFont(standardPointSize + m_zoom));
    m_gutterDigits = 0;
    updateGutterWidth();
}

QString Editor::selectedText() const
{
    return m_core.selectedText();
}

void Editor::showMatch(const textengine::SearchMatch &match)
{
    if (!match.isValid())
        return;
    // A match out of sight comes to the middle of the text, not to its edge.
    const qsizetype line = m_document.lineOfOffset(match.end());
    const int top = m_view->lineTop(line);
    const bool inSight = top >= 0 && top + m_view->lineHeight() <= m_view->viewport()->height();
    // Selecting it shows the lines a fold hid there and brings it to an edge.
    m_view->setSelection(match.offset, match.end());
    if (!inSight)
        m_view->centreOnLine(line);
}

textengine::SearchMatch Editor::findNext(const textengine::TextSearch &search)
{
    const qsizetype start = m_core.selectionStart();
    const textengine::SearchMatch found =
        search.findNextFromSelection(m_document, start, m_core.selectionEnd() - start);
    showMatch(found);
    return found;
}

textengine::SearchMatch Editor::findPrevious(const textengine::TextSearch &search)
{
    const textengine::SearchMatch found = search.findPrevious(m_document, m_core.selectionStart());
    showMatch(found);
    return found;
}

bool Editor::replaceSelectedMatch(const textengine::TextSearch &search, const QString &replacement)
{
    const qsizetype start = m_core.selectionStart();
    const qsizetype end = m_core.selectionEnd();
    const std::optional<QString> text =
        search.replacementFor(m_document, {start, end - start, false}, replacement);
    if (!text)
        return false;
    m_view->replaceText(start, end, *text);
    return true;
}

qsizetype Editor::replaceAll(const textengine::TextSearch &search, const QString &replacement)
{
    const textengine::ReplaceAllEdit edit = search.replaceAllEdit(m_document, replacement);
    applyReplaceAll(edit);
    return edit.count;
}

void Editor::applyReplaceAll(const textengine::ReplaceAllEdit &edit)
{
    if (edit.count > 0)
        m_view->replaceText(edit.offset, edit.offset + edit.length, edit.text);
}

void Editor::goToLine(int line)
{
    const qsizetype l = std::clamp<qsizetype>(line, 0, m_document.lineCount() - 1);
    const qsizetype offset = m_document.lineStart(l);
    showMatch({offset, 0, false});
}

tagscan::StartTag Editor::startTagAtCaret() const
{
    return tagscan::startTagAt(m_document, m_core.position());
}

void Editor::replaceRange(int offset, int length, const QString &text, int caret)
{
    const qsizetype before = m_document.length();
    m_view->replaceText(offset, qsizetype(offset) + length, text);
    // Where the new text ends, its breaks made CR LF.
    const qsizetype end = qsizetype(offset) + length + m_document.length() - before;
    // The default of -1 lies below a valid offset and so leaves the caret where the view put it.
    if (caret >= offset && caret < end)
        m_view->setCursorPosition(caret);
}

QWidget *Editor::textArea() const
{
    return m_view->viewport();
}

QRect Editor::caretRect() const
{
    return m_view->cursorRect();
}

// The focus proxy sends typed keys straight to the view; this serves events sent to the editor
// object itself. The result of the view is returned, so the sender learns whether the key was
// used.
bool Editor::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
        // What the text area leaves comes back here as to any parent: it
        // must not go round again.
        if (m_view && !m_forwarding) {
            m_forwarding = true;
            const bool taken = QCoreApplication::sendEvent(m_view, event);
            m_forwarding = false;
            return taken;
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void Editor::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColours();
}

void Editor::wheelEvent(QWheelEvent *event)
{
    // Over the text the wheel with Ctrl comes through the filter; over the
    // gutter, which leaves the wheel to its parents, it zooms as well, and
    // without Ctrl it scrolls the text there too.
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QCoreApplication::sendEvent(m_view->viewport(), event);
        return;
    }
    // Fine wheels and touchpads send less than the 120 of a full notch, so the rest is kept: turns
    // of 50, 50 and 50 give one step and leave 30. Division rounds toward zero, so turning back
    // works alike, -150 giving -1 and -30.
    m_wheelSteps += event->angleDelta().y();
    const int steps = m_wheelSteps / 120;
    m_wheelSteps -= steps * 120;
    if (steps != 0)
        Q_EMIT zoomRequested(steps);
    event->accept();
}

bool Editor::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_view)
        return QWidget::eventFilter(watched, event);
    if (watched == m_view && event->type() == QEvent::KeyPress)
        return !beforeKey(static_cast<QKeyEvent *>(event));
    if (watched == m_view && event->type() == QEvent::InputMethod && !m_committing)
        return !beforeInputMethod(static_cast<QInputMethodEvent *>(event));
    if (watched == m_view->viewport() && event->type() == QEvent::Resize)
        Q_EMIT viewMoved();
    if (watched == m_view->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            wheelEvent(wheel);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// True for Enter, Return and the keypad's Enter.
static bool isEnterKey(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

bool Editor::beforeKey(QKeyEvent *event)
{
    // Redo walks forward through a deeper history only: with one level of
    // undo it would walk past it.
    if (event->matches(QKeySequence::Redo)) {
        redo();
        event->accept();
        return false;
    }
    // The Tab key moves the focus (the text area does that) and is not typed,
    // unless the editing moves take it.
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        const bool backward =
            event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
        if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
            m_tabHook && m_tabHook(backward)) {
            event->accept();
            return false;
        }
        return true;
    }
    if (isEnterKey(event)) {
        const Qt::KeyboardModifiers mods =
            event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        // With Ctrl, Alt or Meta, Enter puts no line break in: it types nothing.
        if (mods) {
            event->accept();
            return false;
        }
        // Shift+Enter is an ordinary line break too.
        Q_EMIT keyTyped(QChar(keychar::Enter));
        return true;
    }
    // Delete carries the text U+007F on X11, though it types no character;
    // a key with Ctrl, Alt or Meta types nothing (on X11 Alt+U carries "u").
    const QString typed = event->text();
    const bool command =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!typed.isEmpty() && !command && event->key() != Qt::Key_Delete &&
        typed.at(0) != QChar(0x7f)) {
        QPointer<Editor> alive(this);
        Q_EMIT keyTyped(typed.at(0));
        if (alive && m_typingHook && typed.size() == 1 && m_typingHook(typed.at(0))) {
            event->accept();
            return false;
        }
    }
    return true;
}

bool Editor::beforeInputMethod(QInputMethodEvent *event)
{
    const QString commit = event->commitString();
    if (commit.isEmpty() || event->replacementStart() != 0 || event->replacementLength() != 0)
        return true;
    // Each committed character (a dead key's letter, the several characters an
    // input method commits at once) goes the way of a typed key: reported,
    // then typed as a character of its own. The preedit that comes with the
    // commit comes with its last character.
    QPointer<Editor> alive(this);
    for (qsizetype at = 0; at < commit.size();) {
        const qsizetype length = commit.at(at).isHighSurrogate() && at + 1 < commit.size() ? 2 : 1;
        const bool last = at + length >= commit.size();
        Q_EMIT keyTyped(commit.at(at));
        if (!alive || !m_view)
            return false;
        QInputMethodEvent piece(last ? event->preeditString() : QString(),
                                last ? event->attributes() : QList<QInputMethodEvent::Attribute>());
        piece.setCommitString(commit.mid(at, length));
        m_committing = true;
        QCoreApplication::sendEvent(m_view, &piece);
        m_committing = false;
        at += length;
    }
    event->accept();
    return false;
}

// The margin belongs to the layout, so the whole view moves down, scroll bar included, and
// textRect follows once the layout has been applied.
void Editor::setTopMargin(int pixels)
{
    layout()->setContentsMargins(0, pixels, 0, 0);
}

// The viewport's corner is mapped up through the view, so the top margin is already counted in;
// caretRect, by contrast, is relative to the text area.
QRect Editor::textRect() const
{
    const QWidget *viewport = m_view->viewport();
    return QRect(viewport->mapTo(this, QPoint(0, 0)), viewport->size());
}

int Editor::print(QPagedPaintDevice *device, const QString &title) const
{
    PrintSetup setup;
    setup.title = title;
    setup.font = m_view->font();
    setup.tabWidth = m_view->tabWidth();
    setup.lineNumbers = m_lineNumbers;
    setup.highlighter = highlighter();
    return printText(m_document, setup, device);
}
