#pragma once

// The photo list parsers of the photo service: for one chosen album they
// read the album's picture list and hand every picture at once to
// AddPicture, which names it and appends it to the album's DownloadJob.
// Both run on the download run's thread and stop after the current picture
// when downState becomes kDownStopAlbum (AddPicture) or
// kDownStopRequested (the download button). Network failures, empty
// answers and lists without entries end a parser silently; the pictures
// added until then stay in the job.

#include <QString>
#include <QStringView>

namespace corvina {

class AppState;
struct DownloadJob;

// An album found on the main photo host. An album without a photo list
// address gets a message; one whose photo list address is the album id
// (a private album) first asks whether to log in, opens the login window
// on the album page (ui().requestLogin) and then asks the service for the
// list with data call A. A list answer shorter than 10 units is refreshed
// with data call B. Unattended (a watch run) it asks nothing and shows
// nothing: a private album is asked for with the cookies the jar already
// holds, and one they do not open is "需要登录".
// Both return why the album's photo list gave no picture (an empty text
// when it was read, or when the listing was stopped).
QString ParseMainHostPhotos(AppState& state, DownloadJob& job, int albumIndex, bool unattended = false);
// An album found on a member's own host: its photo page, cut to the part
// between "window.picList" and "photoidsList".
QString ParseMemberHostPhotos(AppState& state, DownloadJob& job, int albumIndex);

// The walks over an already fetched list text, used by the parsers above
// and usable on their own (tests, benchmarks); both cost time linear in
// the text. Each picture goes to AddPicture with albumTitle as the
// description when the entry has none. Return false when they stopped on
// downState kDownStopAlbum or kDownStopRequested.
bool WalkMainHostPhotoList(AppState& state, DownloadJob& job, int albumIndex, const QString& albumTitle,
                           QStringView listText);
bool WalkMemberHostPhotoList(AppState& state, DownloadJob& job, int albumIndex, const QString& albumTitle,
                             QStringView listText);

// The album page the login window opens for a private album:
// mainRoot + "/" + member + "/list/#aid=" + photoListUrl + "&m=1&p=1".
QString AlbumPageAddress(const QString& mainRoot, const QString& member, const QString& photoListUrl);
// "http://" + the list name a data call answer carries between ',"' and
// the next '"'; empty unless that address contains ".js".
QString ListAddressFromAnswer(QString answer);

} // namespace corvina
