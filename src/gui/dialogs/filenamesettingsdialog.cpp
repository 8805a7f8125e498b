/*
 * Lets the person edit how files and album folders are named, working on a copy of the naming
 * options. The constructor fills edits and radio buttons from the copy, and OK reads them all back
 * before it decides whether the dialog may close. A choice travels as a button id equal to its
 * enum value, with -1 for no choice, so the helpers that convert between ids and optionals must
 * agree with the order of the buttons.
 */
#include "gui/dialogs/filenamesettingsdialog.h"

#include "gui/controls.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace corvina::gui {

namespace {

// Gives the helpers below a short local name for the shared naming rule.
QString controlName(int number)
{
    return ControlName(number);
}

// At most kMaxTextLength UTF-16 units, never half a surrogate pair.
QString storedText(const QLineEdit* edit)
{
    // The edit itself sets no limit, so a longer text is cut here, without a message, when OK is
    // pressed.
    QString text = edit->text();
    int length = FileNameSettingsDialog::kMaxTextLength;
    if (text.size() <= length)
        return text;
    // A high surrogate in the last place kept would lose its other half to the cut, so it goes
    // too. With a limit of 4, the five units a, b, c, high, low are cut to "abc".
    if (text.at(length - 1).isHighSurrogate())
        --length;
    text.truncate(length);
    return text;
}

// The parent owns the edit, but the caller still has to place it in a layout.
QLineEdit* makeEdit(int number, const QString& accessibleName, const QString& text, QWidget* parent)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(controlName(number));
    edit->setAccessibleName(accessibleName);
    edit->setMinimumWidth(110);
    return edit;
}

// The buddy links the label to its edit for assistive technology, so the edit has to exist before
// its label is made.
QLabel* makeLabel(const QString& text, QLineEdit* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

// Adds the radio buttons of one choice; button ids are the choice's values
// in order (an enum's).
QButtonGroup* makeChoice(QHBoxLayout* row, QWidget* parent, std::initializer_list<std::pair<int, QString>> buttons,
                         int stored, const QString& accessibleGroup)
{
    // A QButtonGroup is exclusive by default: checking one radio button unchecks the others in the
    // group. Two groups keep the file name choice and the folder choice independent.
    auto* group = new QButtonGroup(parent);
    int value = 0;
    // Ids come from the position in the list, 0, 1, 2, and not from the control numbers.
    // Reordering the list in a call therefore changes which enum value a button stands for.
    for (const auto& [number, text] : buttons) {
        auto* radio = new QRadioButton(text, parent);
        radio->setObjectName(controlName(number));
        // The button's text alone does not say what is being chosen, so the description names the
        // group for a screen reader.
        radio->setAccessibleDescription(accessibleGroup);
        group->addButton(radio, value);
        row->addWidget(radio);
        ++value;
    }
    row->addStretch();
    // A stored value no button stands for (-1) checks none; choosing one
    // is then required before the dialog can end with OK.
    if (QAbstractButton* button = group->button(stored))
        button->setChecked(true);
    return group;
}

// -1 matches no button, as ids start at 0, and it is also what QButtonGroup reports when nothing
// is checked. An empty choice thus survives the way into the dialog and back.
template <typename Choice> int ChoiceId(std::optional<Choice> choice)
{
    return choice ? static_cast<int>(*choice) : -1;
}

// The checked button's choice; none when no button is checked.
template <typename Choice> std::optional<Choice> CheckedChoice(const QButtonGroup* group)
{
    const int id = group->checkedId();
    // This test has to come before the cast, which would otherwise turn -1 into an enum value that
    // does not exist.
    if (id < 0)
        return std::nullopt;
    return static_cast<Choice>(id);
}

} // namespace

// One entry per line of the help message; the link's handler joins them with line breaks. The text
// only describes the naming marks, and nothing in this dialog expands them.
QStringList FileNameSettingsDialog::namingHelpLines()
{
    return {
        QStringLiteral("设置前后缀，可以在图片本来的文件名前后加上指定的字符"),
        QStringLiteral("如：图片本来的文件名为：mirel.jpg，如果前缀为空，后缀为_com"),
        QStringLiteral("则最后图片名将变为mirel_com.jpg"),
        QStringLiteral("如果前缀为www_，后缀为_com"),
        QStringLiteral("则最后图片名将变为www_mirel_com.jpg"),
        QStringLiteral("相册名那里前后缀一样"),
        QStringLiteral("同时，支持转义字符，当前后缀中含有转义字符时，程序会将转义字符转换为转义字符所表示的字符串"),
        QStringLiteral("转义字符如下（问号为英文的问号，相册名的转义字符只支持?1,?3,?9）："),
        QStringLiteral("?1:相册名称"),
        QStringLiteral("?2:图片在相册中的序号"),
        QStringLiteral("?3:相册在列表中的序号(格式为：1,2,3...)"),
        QStringLiteral("?4:未定义"),
        QStringLiteral("?5:未定义"),
        QStringLiteral("?6:选中的相册数"),
        QStringLiteral("?7:总共的相册数(选中的+未选中的)"),
        QStringLiteral("?9:相册在列表中的序号(格式为：0001,0002,0003...)"),
    };
}

// The copy in m_naming is made before the body runs, so the edits and radio buttons below can be
// filled from it.
FileNameSettingsDialog::FileNameSettingsDialog(const NamingOptions& naming, ShowMessage showMessage, QWidget* parent)
    : QDialog(parent), m_naming(naming), m_showMessage(std::move(showMessage))
{
    setWindowTitle(QStringLiteral("设置"));
    setModal(true);

    auto* files = new QGroupBox(QStringLiteral("文件名"), this);
    m_filePrefix = makeEdit(kFilePrefixEdit, QStringLiteral("文件名前缀"), m_naming.filePrefix, files);
    m_fileSuffix = makeEdit(kFileSuffixEdit, QStringLiteral("文件名后缀"), m_naming.fileSuffix, files);
    m_replaceFrom = makeEdit(kReplaceFromEdit, QStringLiteral("替换"), m_naming.replaceFrom, files);
    m_replaceTo = makeEdit(kReplaceToEdit, QStringLiteral("替换为"), m_naming.replaceTo, files);
    auto* fileGrid = new QGridLayout(files);
    fileGrid->addWidget(makeLabel(QStringLiteral("前缀"), m_filePrefix, files), 0, 0);
    fileGrid->addWidget(m_filePrefix, 0, 1);
    fileGrid->addWidget(makeLabel(QStringLiteral("后缀"), m_fileSuffix, files), 0, 2);
    fileGrid->addWidget(m_fileSuffix, 0, 3);
    // This edit has no visible label and takes the label's column as well; its accessible name is
    // what identifies it to a screen reader.
    fileGrid->addWidget(m_replaceFrom, 1, 0, 1, 2);
    fileGrid->addWidget(makeLabel(QStringLiteral("替换为"), m_replaceTo, files), 1, 2);
    fileGrid->addWidget(m_replaceTo, 1, 3);
    auto* sourceRow = new QHBoxLayout;
    // The three buttons get ids 0, 1 and 2, read back as NameSource values, so their order must
    // follow that enum.
    m_nameSource = makeChoice(sourceRow, files,
                              {{kByDescriptionRadio, QStringLiteral("描述")},
                               {kByNumberRadio, QStringLiteral("序号")},
                               {kByAddressRadio, QStringLiteral("网址")}},
                              ChoiceId(m_naming.nameSource), QStringLiteral("文件名"));
    fileGrid->addLayout(sourceRow, 2, 0, 1, 4);

    auto* folders = new QGroupBox(QStringLiteral("相册路径(相册名)"), this);
    m_folderPrefix = makeEdit(kFolderPrefixEdit, QStringLiteral("相册路径前缀"), m_naming.folderPrefix, folders);
    m_folderSuffix = makeEdit(kFolderSuffixEdit, QStringLiteral("相册路径后缀"), m_naming.folderSuffix, folders);
    auto* folderGrid = new QGridLayout(folders);
    folderGrid->addWidget(makeLabel(QStringLiteral("前缀"), m_folderPrefix, folders), 0, 0);
    folderGrid->addWidget(m_folderPrefix, 0, 1);
    folderGrid->addWidget(makeLabel(QStringLiteral("后缀"), m_folderSuffix, folders), 0, 2);
    folderGrid->addWidget(m_folderSuffix, 0, 3);
    auto* modeRow = new QHBoxLayout;
    // Here 相册名 has id 0 and 无 has id 1, which must match the values of FolderNaming.
    m_folderMode = makeChoice(modeRow, folders,
                              {{kAlbumFolderRadio, QStringLiteral("相册名")}, {kNoFolderRadio, QStringLiteral("无")}},
                              ChoiceId(m_naming.folderNaming), QStringLiteral("相册路径"));
    folderGrid->addLayout(modeRow, 1, 0, 1, 4);

    // The target "#" leads nowhere. External opening is not switched on for the label, so
    // activating the link emits linkActivated, and the handler shows the help.
    auto* link = new QLabel(QStringLiteral("<a href=\"#\">前后缀说明</a>"), this);
    link->setObjectName(controlName(kHelpLink));
    link->setAccessibleName(QStringLiteral("前后缀说明"));
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // A plain label takes no focus; with this policy Tab reaches the link and Enter can activate
    // it.
    link->setFocusPolicy(Qt::StrongFocus);
    connect(link, &QLabel::linkActivated, this, [this] {
        if (m_showMessage)
            m_showMessage(this, namingHelpLines().join(QLatin1Char('\n')));
    });

    auto* ok = new QPushButton(QStringLiteral("确 定"), this);
    ok->setObjectName(controlName(kOkButton));
    // Enter in an edit acts as OK, so the person need not leave the keyboard.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &FileNameSettingsDialog::onOk);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(link);
    bottom->addStretch();
    bottom->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(files);
    layout->addWidget(folders);
    layout->addLayout(bottom);
    // Keeps the dialog at the size its layout asks for; it cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void FileNameSettingsDialog::onOk()
{
    // Every field is stored before the check, so after a refused press m_naming already holds the
    // new values. The edits keep their full text even where the stored one was cut.
    m_naming.filePrefix = storedText(m_filePrefix);
    m_naming.fileSuffix = storedText(m_fileSuffix);
    m_naming.replaceFrom = storedText(m_replaceFrom);
    m_naming.replaceTo = storedText(m_replaceTo);
    m_naming.folderPrefix = storedText(m_folderPrefix);
    m_naming.folderSuffix = storedText(m_folderSuffix);
    m_naming.nameSource = CheckedChoice<NameSource>(m_nameSource);
    m_naming.folderNaming = CheckedChoice<FolderNaming>(m_folderMode);

    // Only the folder choice can hold the dialog open; a file name choice left unchecked is stored
    // as none and accepted. The 0 and 1 in the message are the ids of the two folder buttons.
    if (!m_naming.folderNaming) {
        if (m_showMessage)
            m_showMessage(this, QStringLiteral("请输入一个介于 0 和 1 之间的整数。"));
        // Leaving without accept() keeps the dialog open for another try, whether or not a message
        // could be shown.
        return;
    }
    accept();
}

} // namespace corvina::gui
