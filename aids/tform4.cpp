#include "aids/tform4.h"

#include "aids/datetimeformat.h"
#include "platform/toolwindows.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

TForm4::TForm4(QWidget *owner)
    : QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      clock([] { return QDateTime::currentDateTime(); }), m_owner(owner)
{
    setWindowTitle(QStringLiteral("Vložit datum a čas"));
    setFont(toolwindows::uiFont(8));

    Label2 = new QLabel(QStringLiteral("Formát"), this);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setEditable(true);
    // The list keeps its four formats; typing must not complete to one of them.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setCompleter(nullptr);
    ComboBox1->addItems({defaultFormat(), QStringLiteral("hh:nn P"), QStringLiteral("dd-mm-yy"),
                         QStringLiteral("dddd d. mmmm yyyy")});
    ComboBox1->setEditText(defaultFormat());
    Label3 = new QLabel(QStringLiteral("Ukázka:"), this);
    Label1 = new QLabel(this);
    // The sample shows the text that goes in, tags included.
    Label1->setTextFormat(Qt::PlainText);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Button1 = new QPushButton(QStringLiteral("Vložit"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Storno"), this);
    Label4 = new QLabel(QStringLiteral("h - hodina, n - minuta, s - sekunda,"), this);
    Label5 = new QLabel(QStringLiteral("d - den, m - měsíc, y - rok"), this);

    // The layout is designed for "MS Sans Serif"; a wider font spreads it out
    // sideways as much as the widest caption needs, so no caption is cut off
    // or covered by a button.
    const struct
    {
        QWidget *widget;
        QRect designed;
        bool caption;
    } layout[] = {
        {Label2, QRect(8, 21, 32, 13), true},     {ComboBox1, QRect(48, 16, 185, 21), false},
        {Label3, QRect(2, 48, 40, 13), true},     {Label1, QRect(48, 48, 0, 13), false},
        {Button1, QRect(184, 68, 54, 25), false}, {Button2, QRect(184, 96, 54, 25), false},
        {Label4, QRect(8, 88, 163, 13), true},    {Label5, QRect(32, 104, 119, 13), true},
    };
    double scale = 1.0;
    for (const auto &item : layout)
        if (item.caption)
            scale = qMax(scale, (item.widget->sizeHint().width() + 2.0) / item.designed.width());
    auto x = [scale](int designed) { return qRound(designed * scale); };
    int bottom = 125;
    for (const auto &item : layout) {
        const QRect &r = item.designed;
        const int height =
            item.caption ? qMax(r.height(), item.widget->sizeHint().height()) : r.height();
        item.widget->setGeometry(x(r.left()), r.top(), x(r.width()), height);
        bottom = qMax(bottom, r.top() + height + 2);
    }
    Label1->adjustSize();
    setFixedSize(x(242), bottom);

    setTabOrder(ComboBox1, Button1);
    setTabOrder(Button1, Button2);
    ComboBox1->setFocus();

    connect(ComboBox1, &QComboBox::currentTextChanged, this, &TForm4::ComboBox1Change);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    // Esc and the close box reject the dialog as well.
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

QString TForm4::sample(const QString &format) const
{
    return FormatDateTime(format, clock(), textLocale);
}

void TForm4::ComboBox1Change()
{
    Label1->setText(sample(ComboBox1->currentText()));
    Label1->adjustSize();
}

int TForm4::ShowModal()
{
    if (!m_placed) {
        toolwindows::centreOver(this, m_owner);
        m_placed = true;
    }
    ComboBox1->setFocus();
    return exec();
}
