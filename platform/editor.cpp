#include "platform/editor.h"

#include "textengine/textview.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QVBoxLayout>

static QFont editorFont()
{
    QFont font(QStringLiteral("Courier New CE"));
    if (!QFontInfo(font).exactMatch())
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    return font;
}

Editor::Editor(QWidget *parent) : QWidget(parent)
{
    m_format.lineBreak = textfile::platformLineBreak();
    m_view = new textengine::TextView(this);
    m_view->setDocument(&m_document);
    m_view->setFont(editorFont());
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setFocusProxy(m_view);

    connect(&m_document, &textengine::TextDocument::changed, this, [this] {
        if (!m_loading)
            m_modified = true;
    });
    connect(m_view, &textengine::TextView::textChanged, this, &Editor::changed);
    connect(m_view, &textengine::TextView::keyReleased, this, &Editor::keyReleased);
    connect(m_view, &textengine::TextView::leftButtonReleased, this, &Editor::leftClicked);
}

Editor::~Editor()
{
    // The view reads the document to its end; it goes first.
    delete m_view;
    m_view = nullptr;
}

int Editor::selStart() const
{
    return int(m_view->selectionStart());
}

void Editor::setSelStart(int offset)
{
    m_view->setCursorPosition(qMax(0, offset));
}

int Editor::selLength() const
{
    return int(m_view->selectionEnd() - m_view->selectionStart());
}

void Editor::setSelLength(int length)
{
    const qsizetype start = m_view->selectionStart();
    m_view->setSelection(start, start + qMax(0, length));
}

void Editor::replaceSelection(const QString &text)
{
    m_view->insertText(text);
    m_view->ensureCursorVisible();
    // Insertions made by the program's commands cannot be undone.
    m_view->clearUndo();
}

bool Editor::hasSelection() const
{
    return m_view->hasSelection();
}

QPoint Editor::caretPos() const
{
    const qsizetype end = m_view->selectionEnd();
    const qsizetype line = m_document.lineOfOffset(end);
    return QPoint(int(end - m_document.lineStart(line)), int(line));
}

int Editor::lineCount() const
{
    return int(m_document.lineCount());
}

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

bool Editor::encode(QByteArray &bytes, QString &problem) const
{
    textfile::Encoder encoder(m_format);
    // Room for the worst case at once: growing would copy the bytes, and
    // room never written costs no memory.
    QByteArray out;
    out.reserve(m_document.length() * 4 + 16);
    bool ok = true;
    m_document.forEachChunk(0, m_document.length(), [&](QStringView piece) {
        ok = encoder.add(piece, out);
        return ok;
    });
    if (!ok || !encoder.finish(out)) {
        problem = encoder.problem();
        return false;
    }
    bytes = std::move(out);
    return true;
}

textfile::ByteProducer Editor::fileBytes() const
{
    return [this](const textfile::ByteSink &sink, QString &problem) {
        constexpr qsizetype kPiece = 1 << 20;
        textfile::Encoder encoder(m_format);
        QByteArray out;
        out.reserve(4 * kPiece + 16);
        bool ok = true;
        m_document.forEachChunk(0, m_document.length(), [&](QStringView chunk) {
            // Pieces of the model can be large (a loaded file is one): cut them.
            for (qsizetype at = 0; ok && at < chunk.size(); at += kPiece) {
                out.clear();
                ok = encoder.add(chunk.mid(at, kPiece), out);
                if (!ok)
                    problem = encoder.problem();
                else if (!out.isEmpty() && !sink(out))
                    ok = false;
            }
            return ok;
        });
        if (!ok)
            return false;
        out.clear();
        if (!encoder.finish(out)) {
            problem = encoder.problem();
            return false;
        }
        return out.isEmpty() || sink(out);
    };
}

textengine::TextSnapshot Editor::snapshot() const
{
    return m_document.snapshot();
}

void Editor::load(QString text, const textfile::Format &format)
{
    m_loading = true;
    m_format = format;
    m_document.setText(std::move(text));
    m_loading = false;
    m_modified = false;
    m_view->clearUndo();
    m_view->setCursorPosition(0);
}

void Editor::undoOnce()
{
    if (m_view->isRedoAvailable())
        m_view->redo();
    else if (m_view->isUndoAvailable())
        m_view->undo();
}

bool Editor::canUndo() const
{
    return m_view->isUndoAvailable() || m_view->isRedoAvailable();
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

void Editor::setHighlighter(const textengine::Highlighter *highlighter)
{
    m_view->setHighlighter(highlighter);
}

QWidget *Editor::textArea() const
{
    return m_view->viewport();
}

QRect Editor::caretRect() const
{
    return m_view->cursorRect();
}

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

bool Editor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress)
        return !beforeKey(static_cast<QKeyEvent *>(event));
    return QWidget::eventFilter(watched, event);
}

// True for Enter, Return and the keypad's Enter.
static bool isEnterKey(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

bool Editor::beforeKey(QKeyEvent *event)
{
    // Redo would walk past the one level of undo the program offers.
    if (event->matches(QKeySequence::Redo)) {
        event->accept();
        return false;
    }
    // The Tab key moves the focus (the text area does that) and is not typed.
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
        return true;
    if (isEnterKey(event)) {
        const Qt::KeyboardModifiers mods =
            event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        // With Ctrl, Alt or Meta, Enter puts no line break in: it types nothing.
        if (mods) {
            event->accept();
            return false;
        }
        // Shift+Enter is an ordinary line break too.
        Q_EMIT keyTyped(QChar(13));
        return true;
    }
    // Delete carries the text U+007F on X11, though it types no character.
    const QString typed = event->text();
    if (!typed.isEmpty() && event->key() != Qt::Key_Delete && typed.at(0) != QChar(0x7f))
        Q_EMIT keyTyped(typed.at(0));
    return true;
}

void Editor::setTopMargin(int pixels)
{
    layout()->setContentsMargins(0, pixels, 0, 0);
}

QRect Editor::textRect() const
{
    const QWidget *viewport = m_view->viewport();
    return QRect(viewport->mapTo(this, QPoint(0, 0)), viewport->size());
}
