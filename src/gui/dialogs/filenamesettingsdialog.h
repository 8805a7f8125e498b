#pragma once

// The file name settings dialog: prefix and suffix of picture file names,
// what a file name is made of, a replace text with its replacement, prefix
// and suffix of album folder names, or no album folder. It works on a copy
// of the current site's NamingOptions; the window takes the copy back with
// naming() after exec() and saves the settings file only when exec()
// returned Accepted.

#include "gui/dialogs/showmessage.h"
#include "settings/siteoptions.h"

#include <QDialog>
#include <QStringList>

class QButtonGroup;
class QLineEdit;

namespace corvina::gui {

class FileNameSettingsDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileNameSettingsDialog)
public:
    // Control numbers; each widget's object name is "c<number>".
    static constexpr int kFilePrefixEdit = 1000;
    static constexpr int kFileSuffixEdit = 1001;
    static constexpr int kFolderPrefixEdit = 1002;
    static constexpr int kFolderSuffixEdit = 1003;
    static constexpr int kHelpLink = 1010;
    static constexpr int kByDescriptionRadio = 1016; // "描述", NameSource::Description
    static constexpr int kByNumberRadio = 1017;      // "序号", NameSource::Number
    static constexpr int kByAddressRadio = 1018;     // "网址", NameSource::Address
    static constexpr int kAlbumFolderRadio = 1019;   // "相册名", FolderNaming::AlbumTitle
    static constexpr int kNoFolderRadio = 1020;      // "无", FolderNaming::NoFolder
    static constexpr int kReplaceFromEdit = 1021;
    static constexpr int kReplaceToEdit = 1022;
    static constexpr int kOkButton = 1023;

    // Characters of each text that are stored; the rest is cut silently.
    static constexpr int kMaxTextLength = 38;

    FileNameSettingsDialog(const NamingOptions& naming, ShowMessage showMessage, QWidget* parent = nullptr);

    // The naming as the dialog left it. Every press of "确 定" stores the
    // texts and both choices (none where no button is checked) before the
    // folder mode is checked, so a failed check leaves them in the naming
    // also when the dialog is then cancelled.
    const NamingOptions& naming() const { return m_naming; }

    // The lines of the "前后缀说明" message, shown as one box.
    static QStringList namingHelpLines();

private:
    void onOk();

    NamingOptions m_naming;
    ShowMessage m_showMessage;
    QLineEdit* m_filePrefix;
    QLineEdit* m_fileSuffix;
    QLineEdit* m_replaceFrom;
    QLineEdit* m_replaceTo;
    QLineEdit* m_folderPrefix;
    QLineEdit* m_folderSuffix;
    QButtonGroup* m_nameSource;
    QButtonGroup* m_folderMode;
};

} // namespace corvina::gui
