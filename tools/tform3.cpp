#include "tools/tform3.h"

#include "platform/toolwindows.h"
#include "tools/opener.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QUrl>
#include <QWindow>

LinkLabel::LinkLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setHighlighted(false);
}

void LinkLabel::setHighlighted(bool on)
{
    m_highlighted = on;
    QPalette p = palette();
    p.setColor(QPalette::WindowText,
               on ? QColor(0, 0, 255) : parentWidget()->palette().color(QPalette::WindowText));
    setPalette(p);
    QFont f = font();
    f.setUnderline(on);
    setFont(f);
}

void LinkLabel::mouseMoveEvent(QMouseEvent *event)
{
    // Accepted, or the move would go on to the form and clear the highlight.
    event->accept();
    Q_EMIT mouseMoved();
}

void LinkLabel::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        Q_EMIT clicked();
}

// The picture of the box, drawn here: a page of marked-up text under a pen nib.
static QPixmap aboutPicture(double scale)
{
    QPixmap pixmap(QSize(qRound(136 * scale), qRound(92 * scale)));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    QLinearGradient sky(0, 0, 0, 92);
    sky.setColorAt(0, QColor(0x2b, 0x5c, 0xa8));
    sky.setColorAt(1, QColor(0x9c, 0xc4, 0xf0));
    p.fillRect(pixmap.rect(), sky);

    // The page with a folded corner.
    QPainterPath page;
    page.moveTo(22, 10);
    page.lineTo(88, 10);
    page.lineTo(102, 24);
    page.lineTo(102, 84);
    page.lineTo(22, 84);
    page.closeSubpath();
    p.setPen(QPen(QColor(0x1a, 0x33, 0x66), 1));
    p.setBrush(Qt::white);
    p.drawPath(page);
    p.setBrush(QColor(0xd8, 0xe2, 0xf0));
    p.drawPolygon(QPolygonF({QPointF(88, 10), QPointF(88, 24), QPointF(102, 24)}));

    // Lines of "code": tags in colour, text in grey, indented as one writes HTML.
    struct Bar
    {
        int indent, width;
        QColor colour;
    };
    const QColor tag(0x1f, 0x4e, 0xb4), attr(0xb4, 0x3c, 0x1f), text(0x88, 0x88, 0x88);
    const Bar bars[] = {{0, 30, tag}, {6, 22, tag},  {12, 40, text}, {12, 18, attr},
                        {6, 24, tag}, {6, 50, text}, {0, 34, tag}};
    p.setPen(Qt::NoPen);
    int y = 30;
    for (const Bar &b : bars) {
        p.setBrush(b.colour);
        p.drawRoundedRect(QRectF(30 + b.indent, y, b.width, 4), 2, 2);
        y += 7;
    }

    // The pen nib writing on the page.
    p.save();
    p.translate(112, 52);
    p.rotate(35);
    p.setPen(QPen(QColor(0x33, 0x22, 0x11), 1));
    p.setBrush(QColor(0xf0, 0xb4, 0x28));
    p.drawRect(QRectF(-4, -34, 8, 26));
    p.setBrush(QColor(0x40, 0x40, 0x48));
    p.drawPolygon(QPolygonF({QPointF(-4, -8), QPointF(4, -8), QPointF(0, 4)}));
    p.restore();

    // "</>" in the corner, on the sky right of the page, so that its white
    // does not run into the white of the page.
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(104, 66, 31, 22), Qt::AlignCenter, QStringLiteral("</>"));
    return pixmap;
}

TForm3::TForm3() : QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(QStringLiteral("O programu"));
    setFont(toolwindows::uiFont(8));
    setSizeGripEnabled(false);
    setMouseTracking(true);
    // Closing the main window ends the program even while the box is up.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto label = [this](const QString &text, int x, int y, int pixelHeight = 0, bool bold = false) {
        auto *l = new QLabel(text, this);
        if (pixelHeight > 0 || bold) {
            QFont f = font();
            if (pixelHeight > 0)
                f.setPixelSize(pixelHeight);
            f.setBold(bold);
            l->setFont(f);
        }
        l->move(x, y);
        return l;
    };

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setDefault(true);

    Bevel1 = new QFrame(this);
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Image1 = new QLabel(this);

    Label6 = label(QStringLiteral("Kalto"), 172, 9, 24, true);
    Label1 = label(QStringLiteral("ver 3.03 alpha"), 246, 21);

    // A read-only description of two centred lines.
    Memo1 = new QLabel(this);
    Memo1->setTextFormat(Qt::PlainText);
    Memo1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Memo1->setText(QStringLiteral("textový editor rozšířený o funkce \npro HTML"));
    // Pointer moves over the description do not count as moves over the free area.
    Memo1->setAttribute(Qt::WA_NoMousePropagation);
    Memo1->setMouseTracking(true);

    Label5 = label(QStringLiteral("FREEWARE"), 35, 109, 16, true);
    Label2 = label(QStringLiteral("© vývojáři Kalta"), 200, 122);

    Label7 = new LinkLabel(webAddress(), this);
    Label7->move(114, 139);
    Label3 = new LinkLabel(mailAddress(), this);
    Label3->move(232, 139);
    layOut();

    connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
    connect(Label3, &LinkLabel::mouseMoved, this, &TForm3::Label3MouseMove);
    connect(Label7, &LinkLabel::mouseMoved, this, &TForm3::Label7MouseMove);
    connect(Label3, &LinkLabel::clicked, this, &TForm3::Label3Click);
    connect(Label7, &LinkLabel::clicked, this, &TForm3::Label7Click);
    // OK, Enter and Esc, and the close box all end in finished().
    connect(this, &QDialog::finished, this, &TForm3::FormClose);
}

// The layout is drawn for an 8-point font of Windows; with a wider font in its
// place the whole box grows in proportion, so that no text is cut.
void TForm3::layOut()
{
    const int gap = 3;
    struct Need
    {
        int textWidth, room;
    };
    const QFontMetrics metrics(font());
    int memoWidth = 0;
    for (const QString &line : Memo1->text().split(QLatin1Char('\n')))
        memoWidth = qMax(memoWidth, metrics.horizontalAdvance(line));
    const Need needs[] = {
        {Label6->sizeHint().width(), 246 - 172 - gap},
        {Label1->sizeHint().width(), 322 - 246 - gap},
        {memoWidth + 2 * gap, 163},
        {Label5->sizeHint().width(), 153 - 35},
        {Label2->sizeHint().width(), 322 - 200 - gap},
        {Label7->sizeHint().width(), 232 - 114 - 2 * gap},
        {Label3->sizeHint().width(), 322 - 232 - gap},
        {Button1->sizeHint().width(), 70},
        {2 * metrics.height(), 28},
    };
    double scale = 1.0;
    for (const Need &n : needs)
        scale = qMax(scale, double(n.textWidth) / n.room);
    auto px = [scale](int v) { return qRound(v * scale); };

    setFixedSize(px(322), px(157));
    Button1->setGeometry(px(208), px(83), px(70), qMax(px(21), Button1->sizeHint().height()));
    Bevel1->setGeometry(px(15), px(7), px(138), px(94));
    Image1->setPixmap(aboutPicture(scale));
    Image1->setGeometry(px(16), px(8), px(136), px(92));
    Memo1->setGeometry(px(158), px(46), px(163), px(28));
    for (QLabel *l : {static_cast<QLabel *>(Label6), static_cast<QLabel *>(Label1),
                      static_cast<QLabel *>(Label5), static_cast<QLabel *>(Label2),
                      static_cast<QLabel *>(Label7), static_cast<QLabel *>(Label3)}) {
        l->move(px(l->x()), px(l->y()));
        l->adjustSize();
    }
}

QString TForm3::mailAddress()
{
    return QStringLiteral("kalto@example.org");
}

QString TForm3::webAddress()
{
    return QStringLiteral("kalto.example.org");
}

QUrl TForm3::webUrl()
{
    return QUrl(QStringLiteral("https://") + webAddress() + QLatin1Char('/'));
}

void TForm3::showOver(QWidget *centreOn)
{
    if (!m_placed && centreOn) {
        // Keeps the box above the main window without making it a Qt child.
        winId();
        if (QWindow *main = centreOn->window()->windowHandle())
            windowHandle()->setTransientParent(main);
        toolwindows::centreOver(this, centreOn->window());
        m_placed = true;
    }
    show();
    raise();
    activateWindow();
    Button1->setFocus();
}

void TForm3::FormClose()
{
    Q_EMIT closed();
}

void TForm3::Button1Click()
{
    close();
}

void TForm3::Label3MouseMove()
{
    Label3->setHighlighted(true);
    Label7->setHighlighted(false);
}

void TForm3::Label7MouseMove()
{
    Label7->setHighlighted(true);
    Label3->setHighlighted(false);
}

void TForm3::FormMouseMove()
{
    Label3->setHighlighted(false);
    Label7->setHighlighted(false);
}

void TForm3::Label3Click()
{
    opener::open(QUrl(QStringLiteral("mailto:") + mailAddress()));
}

void TForm3::Label7Click()
{
    opener::open(webUrl());
}

void TForm3::mouseMoveEvent(QMouseEvent *event)
{
    FormMouseMove();
    QDialog::mouseMoveEvent(event);
}
