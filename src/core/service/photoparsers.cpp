#include "service/photoparsers.h"

#include "download/downloadjob.h"
#include "download/picturenaming.h"
#include "net/httpclient.h"
#include "service/imageaddress.h"
#include "service/servicerequests.h"
#include "text/textops.h"

#include <QList>

namespace corvina {

namespace {

// A photo list answer shorter than this names an outdated list.
constexpr qsizetype kShortListText = 10;
// Photo list addresses up to this length are album ids: the album list run
// found no list for the album, so it is private.
constexpr qsizetype kLongestAlbumId = 19;

const QString kNotPublic = QStringLiteral("该相册为非公开,如果该相册为私密相册,登录帐号后重新获取相册列表可下载");
const QString kLoginQuestion = QStringLiteral("为非公开相册,是否进行验证？\n\n验证成功后请手动关闭验证框");
const QString kLoginCaption = QStringLiteral("提示");

const QString kNeedsLogin = QStringLiteral("需要登录");

// Fetches url with the parser's request. False, with why, when the
// exchange failed or the service answered an error status; a short or
// empty answer is the caller's to judge.
bool FetchText(PageContext& page, HttpRequest& request, const QString& url, QString& text, QString& why)
{
    request.url = url;
    PageReply reply;
    std::optional<QString> answer = FetchPageText(page, request, kTextInflate, reply, false);
    if (!answer) {
        const bool plainError = reply.status >= 400 && !net::IsBusyStatus(reply.status) &&
                                !net::IsPassingStatus(reply.status) && reply.status != 407;
        why = plainError ? QStringLiteral("服务器回答 HTTP %1").arg(reply.status) : reply.failure;
        text.clear();
        return false;
    }
    text = std::move(*answer);
    return true;
}

bool ListingStopped(const PhotoListing& listing)
{
    return listing.naming.albumStopped || (listing.page.stopRequested && listing.page.stopRequested());
}

} // namespace

QString AlbumPageAddress(const QString& mainRoot, const QString& member, const QString& photoListUrl)
{
    return mainRoot + QLatin1Char('/') + member + QStringLiteral("/list/#aid=") + photoListUrl +
           QStringLiteral("&m=1&p=1");
}

QString ListAddressFromAnswer(QString answer)
{
    const QString address = QStringLiteral("http://") + ExtractBetween(answer, u",\"", u"\"", kExtractConsume);
    return address.contains(QStringLiteral(".js")) ? address : QString();
}

bool WalkMainHostPhotoList(PhotoListing& listing, DownloadJob& job, QStringView listText)
{
    QList<QStringView> pieces;
    if (SplitText(listText, u"{id:", pieces) < 1 || pieces.size() < 2)
        return true;
    const ServiceHosts& hosts = listing.page.hosts;
    const QString& albumTitle = listing.naming.album.title;
    const QString noHeaders;
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        QStringView piece = pieces[i];
        // The fields come in this order in an entry; each read moves past its value.
        const QString ourl = ExtractBetween(piece, u"ourl:'", u"'", kExtractConsume);
        const QString murl = ExtractBetween(piece, u"murl:'", u"'", kExtractConsume);
        const QString surl = ExtractBetween(piece, u"surl:'", u"'", kExtractConsume);
        QString description = ExtractBetween(piece, u"desc:'", u"'", kExtractConsume);
        // The largest size the entry offers.
        const QString& relative = !ourl.isEmpty() ? ourl : !murl.isEmpty() ? murl : surl;
        if (relative.isEmpty())
            continue;
        if (description.isEmpty())
            description = albumTitle;
        AddPicture(listing.naming, job, CompleteImageAddress(relative, hosts), description, noHeaders);
        if (ListingStopped(listing))
            return false;
    }
    return true;
}

bool WalkMemberHostPhotoList(PhotoListing& listing, DownloadJob& job, QStringView listText)
{
    QList<QStringView> pieces;
    if (SplitText(listText, u",url:'", pieces) < 1 || pieces.size() < 2)
        return true;
    const QString& albumTitle = listing.naming.album.title;
    const QString noHeaders;
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        QStringView piece = pieces[i];
        const qsizetype quote = piece.indexOf(QLatin1Char('\''));
        // Full addresses on this host: used as they stand.
        const QString address = quote < 0 ? QString() : piece.left(quote).toString();
        QString description = ExtractBetween(piece, u",picDesc:'", u"'", kExtractConsume);
        if (description.isEmpty())
            description = albumTitle;
        AddPicture(listing.naming, job, address, description, noHeaders);
        if (ListingStopped(listing))
            return false;
    }
    return true;
}

namespace {

// Why a photo list that was read gave no picture of the album.
QString EmptyListReason(const DownloadJob& job, const QString& text)
{
    if (!job.isEmpty())
        return {};
    return text.trimmed().isEmpty() ? QStringLiteral("图片列表为空") : QStringLiteral("图片列表中没有图片");
}

} // namespace

QString ParseMainHostPhotos(PhotoListing& listing, DownloadJob& job)
{
    PageContext& page = listing.page;
    const AlbumRecord* album = &listing.naming.album;
    const bool unattended = listing.unattended || !listing.naming.ui;
    const QString& member = listing.memberName;
    const QString mainRoot = page.hosts.mainRoot();
    HttpRequest request = MakePageRequest();
    const qsizetype length = album->photoListUrl.size();

    QString why;
    QString listAddress;
    if (length == 0) {
        if (!unattended)
            listing.naming.ui->messageBox(kNotPublic, QString(), MsgButtons::Ok);
        return QStringLiteral("非公开相册");
    }
    if (length <= kLongestAlbumId) {
        if (!unattended) {
            if (listing.naming.ui->messageBox(kLoginQuestion, kLoginCaption, MsgButtons::YesNo) != Answer::Yes)
                return kNeedsLogin;
            // Blocks until the user has closed the login window; its cookies
            // land in the program's jar (the page context's) and open the
            // album to the calls below.
            listing.naming.ui->requestLogin(AlbumPageAddress(mainRoot, member, album->photoListUrl));
        }
        QString answer;
        if (!FetchText(page, request, PhotoDataCallA(mainRoot, member, album->photoListUrl), answer, why))
            return why;
        listAddress = ListAddressFromAnswer(answer);
        // The service names no list to a request its cookies do not open.
        if (listAddress.isEmpty())
            return kNeedsLogin;
    } else {
        listAddress = QStringLiteral("http://") + album->photoListUrl;
    }

    QString text;
    if (!FetchText(page, request, listAddress, text, why))
        return why;
    if (text.size() < kShortListText) {
        // The list name the album list gave is outdated: ask for the current one.
        QString answer;
        if (!FetchText(page, request, PhotoDataCallB(mainRoot, member, album->albumId), answer, why))
            return why;
        listAddress = ListAddressFromAnswer(answer);
        if (listAddress.isEmpty())
            return text.trimmed().isEmpty() ? QStringLiteral("图片列表为空") : QStringLiteral("图片列表已失效");
        if (!FetchText(page, request, listAddress, text, why))
            return why;
    }
    if (!WalkMainHostPhotoList(listing, job, text))
        return {};
    return EmptyListReason(job, text);
}

QString ParseMemberHostPhotos(PhotoListing& listing, DownloadJob& job)
{
    PageContext& page = listing.page;
    const AlbumRecord* album = &listing.naming.album;
    HttpRequest request = MakePageRequest();
    // The client keeps only the text behind the last start marker and
    // before the next end marker: the page's own picture list.
    request.startMarker = QByteArrayLiteral("window.picList");
    request.endMarker = QByteArrayLiteral("photoidsList");
    QString text;
    QString why;
    if (!FetchText(page, request, album->photoListUrl, text, why))
        return why;
    if (!WalkMemberHostPhotoList(listing, job, text))
        return {};
    return EmptyListReason(job, text);
}

} // namespace corvina
