#pragma once

// The photo list parsers of the photo service: for one chosen album they
// read the album's picture list and hand every picture at once to
// AddPicture, which names it and appends it to the album's DownloadJob.
// Both run on the download run's thread and stop after the current picture
// when the album's listing was stopped (NamingContext::albumStopped) or the
// run was asked to stop (PageContext::stopRequested). Network failures, empty
// answers and lists without entries end a parser silently; the pictures
// added until then stay in the job.

#include "download/picturenaming.h"
#include "service/pagecontext.h"

#include <QString>
#include <QStringView>

namespace corvina {

// One album's photo listing on the download run's thread: the page
// fetches, the naming of its pictures (which holds the album), the member
// name of the data calls, and whether anybody watches.
struct PhotoListing {
    PageContext& page;
    NamingContext& naming;
    QString memberName;      // the album list run's member, for the data calls
    bool unattended = false; // a watch run: asks nothing, shows nothing
};

// An album found on the main photo host. An album without a photo list
// address gets a message; one whose photo list address is the album id
// (a private album) first asks whether to log in, opens the login window
// on the album page (UserInterface::requestLogin) and then asks the service for the
// list with data call A. A list answer shorter than 10 units is refreshed
// with data call B. Unattended (a watch run) it asks nothing and shows
// nothing: a private album is asked for with the cookies the jar already
// holds, and one they do not open is "需要登录".
// Both return why the album's photo list gave no picture (an empty text
// when it was read, or when the listing was stopped).
QString ParseMainHostPhotos(PhotoListing& listing, DownloadJob& job);
// An album found on a member's own host: its photo page, cut to the part
// between "window.picList" and "photoidsList".
QString ParseMemberHostPhotos(PhotoListing& listing, DownloadJob& job);

// The walks over an already fetched list text, used by the parsers above
// and usable on their own (tests, benchmarks); both cost time linear in
// the text. Each picture goes to AddPicture with the album's title as the
// description when the entry has none. Return false when they stopped.
bool WalkMainHostPhotoList(PhotoListing& listing, DownloadJob& job, QStringView listText);
bool WalkMemberHostPhotoList(PhotoListing& listing, DownloadJob& job, QStringView listText);

// The album page the login window opens for a private album:
// mainRoot + "/" + member + "/list/#aid=" + photoListUrl + "&m=1&p=1".
QString AlbumPageAddress(const QString& mainRoot, const QString& member, const QString& photoListUrl);
// "http://" + the list name a data call answer carries between ',"' and
// the next '"'; empty unless that address contains ".js".
QString ListAddressFromAnswer(QString answer);

} // namespace corvina
