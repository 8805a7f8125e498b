#pragma once

// A desktop for window tests: message boxes are answered from the test
// (answer) and recorded; folder picks, save names and the clipboard come
// from the test, as does the file an open-file dialog picks; opened folders and pages and program exits are recorded
// instead of happening.

#include "gui/desktop.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace corvina::test {

class RecordingDesktop : public gui::Desktop {
public:
    struct Box {
        QString text;
        QString caption;
    };
    QList<Box> boxes;
    Answer answer = Answer::No;
    QString folderPick;
    QString clipboard;
    QString savePick;
    QString openPick;
    QStringList openTitles;
    QStringList saveFilters;
    QStringList openedFolders;
    QStringList openedUrls;
    QList<int> exitCodes;

    Answer messageBox(QWidget*, const QString& text, const QString& caption, MsgButtons) override
    {
        boxes.append({text, caption});
        return answer;
    }
    QString chooseFolder(QWidget*, const QString&, const QString&) override { return folderPick; }
    QString saveFileName(QWidget*, const QString& filter, const QString&) override
    {
        saveFilters << filter;
        return savePick;
    }
    QString openFileName(QWidget*, const QString& title, const QString&) override
    {
        openTitles << title;
        return openPick;
    }
    void openFolder(const QString& path) override { openedFolders << path; }
    void openUrl(const QString& url) override { openedUrls << url; }
    QString clipboardText() override { return clipboard; }
    void exitProgram(int code) override { exitCodes << code; }
};

} // namespace corvina::test
