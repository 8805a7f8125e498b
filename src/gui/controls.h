#pragma once

// The window's control numbers and the object names made from them. Every
// control of the main window and of its dialogs carries the object name
// "c<number>", so tests and accessibility tools address a widget the same
// way whatever window it sits in. The name is made here and nowhere else.

#include <QObject>
#include <QString>

namespace corvina::gui {

namespace ctl {

inline constexpr int kSavePath = 1000; // save-folder combo
inline constexpr int kAddress = 1001;  // address combo
inline constexpr int kSiteCombo = 1002;
inline constexpr int kGrid = 1003;
inline constexpr int kListButton = 1004;     // "获取相册" / "终止获取"
inline constexpr int kDownloadButton = 1005; // "下载" / "终止下载"
inline constexpr int kStatus2 = 1006;        // second status line (progress)
inline constexpr int kChooseFolder = 1007;   // "设置"
inline constexpr int kOpenFolder = 1008;     // "打开"
inline constexpr int kStatus1 = 1009;        // first status line (phase)
inline constexpr int kAlbumGroup = 1011;     // group box "相册列表"
inline constexpr int kSelectAll = 1012;      // "全选"
inline constexpr int kNotice = 1013;
inline constexpr int kPreview = 1014; // "预览图"
inline constexpr int kRateLink1 = 1027;
inline constexpr int kRateLink2 = 1028;
inline constexpr int kRateLink3 = 1029;
inline constexpr int kUpdateLink = 1030;
inline constexpr int kVersionLine = 1031;
inline constexpr int kFindLink = 1034;
inline constexpr int kSubKind = 1035; // sub-kind combo
inline constexpr int kFilterLink = 1036;
inline constexpr int kExportLink = 1037;

} // namespace ctl

// The object name of the control with this number: "c<number>".
inline QString ControlName(int number)
{
    return QStringLiteral("c%1").arg(number);
}

// Gives the object its control name; returns it for chaining.
template <typename T> T* NameControl(T* object, int number)
{
    object->setObjectName(ControlName(number));
    return object;
}

} // namespace corvina::gui
