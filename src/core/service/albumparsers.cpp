#include "service/albumparsers.h"

#include "net/httpclient.h"
#include "service/imageaddress.h"
#include "service/servicerequests.h"
#include "text/encoding.h"
#include "text/safefilename.h"
#include "text/textops.h"

#include <QList>

#include <algorithm>
#include <climits>
#include <optional>
#include <utility>

namespace corvina {

namespace {

const QString kAddressError = QStringLiteral("输入网址有误，应该输入相册网址或首页网址");

// Placeholder pictures on the static resource host.
// Passing retries of an album data call in a list run (at most).
constexpr int kDataCallPassingRetries = 1;

constexpr char16_t kCoverNone[] = u"/image/default/none160.gif";
constexpr char16_t kCoverFriends[] = u"/image/default/fwxhy.gif";
constexpr char16_t kCoverQuestion[] = u"/image/default/fwxqa.gif";
constexpr char16_t kCoverPassword[] = u"/photo/image/default/fwxmm.gif";

// The page text; empty when the fetch failed or the page is empty (both
// end a step of the album list parsers alike).
QString FetchPage(PageContext& page, const HttpRequest& request, int textFlags = kTextInflate)
{
    return FetchPageText(page, request, textFlags).value_or(QString());
}

QString StaticAddress(const ServiceHosts& hosts, QStringView path)
{
    return QStringLiteral("http://") + hosts.staticHost + path.toString();
}

bool StopRequested(const AlbumListing& listing)
{
    return listing.page.stopRequested && listing.page.stopRequested();
}

// The member a main host page names, from either of its two page layouts.
QString PageOwner(QStringView page)
{
    QString owner = ExtractBetween(page, u"photo163HostName:'", u"'");
    if (owner.isEmpty())
        owner = ExtractBetween(page, u"hostName : '", u"'");
    return owner;
}

// The member's home page: on the member's own host when the address was
// one, else on the main host.
QString MemberHomeAddress(const ServiceHosts& hosts, const QString& address, const QString& owner)
{
    const QString suffixWord = hosts.memberSuffix.mid(1, 4);
    if (!suffixWord.isEmpty() && address.indexOf(suffixWord, 2) >= 0)
        return QStringLiteral("http://") + owner + hosts.memberSuffix + QStringLiteral("/album/");
    return hosts.mainRoot() + QLatin1Char('/') + owner;
}

// What an entry of the album list says beyond the record's own fields.
struct AlbumListEntry {
    QString access; // the access code, trimmed
    QString cover;
    QString photoList; // empty for albums that are not public
};

// Reads one entry ("{id:" already cut off) into record and returns the
// rest. The fields are read in the order the list writes them.
AlbumListEntry ReadAlbumListEntry(QStringView piece, AlbumRecord& record, const ServiceHosts& hosts)
{
    AlbumListEntry entry;
    record.access = 0;
    const qsizetype comma = piece.indexOf(QLatin1Char(','));
    record.albumId = comma < 0 ? QString() : piece.left(comma).toString();
    record.title = ExtractBetween(piece, u"name:'", u"'", kExtractConsume);
    record.description = ExtractBetween(piece, u"desc:'", u"'", kExtractConsume);
    record.description.remove(QStringLiteral("\\r"));
    record.description.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
    entry.access = ExtractBetween(piece, u"au:", u",", kExtractConsume);
    record.count = ReadDecimal(ExtractBetween(piece, u"count:", u",", kExtractConsume));
    entry.cover = ExtractBetween(piece, u"curl:'", u"'", kExtractConsume);
    entry.photoList = ExtractBetween(piece, u"purl:'", u"'", kExtractConsume);

    if (!entry.cover.isEmpty())
        entry.cover = CompleteImageAddress(entry.cover, hosts);
    if (record.count == 0)
        entry.cover = StaticAddress(hosts, kCoverNone);
    entry.access = entry.access.trimmed();
    return entry;
}

// Sets record.access from the access code of an album that is not public,
// and a placeholder cover where the list gave none; an unknown code is
// taken for a password and always gets the password cover.
void ApplyAccessCode(QStringView access, AlbumRecord& record, QString& cover, const ServiceHosts& hosts)
{
    if (access == u"2") {
        record.access = kAccessPrivate;
    } else if (access == u"4") {
        record.access = kAccessFriends;
        if (cover.isEmpty())
            cover = StaticAddress(hosts, kCoverFriends);
    } else if (access == u"8") {
        record.access = kAccessEncrypted;
        if (cover.isEmpty())
            cover = StaticAddress(hosts, kCoverQuestion);
    } else if (access == u"0") {
        // no restriction to mark
    } else {
        record.access = kAccessEncrypted;
        cover = StaticAddress(hosts, kCoverPassword);
    }
}

// The photo list of an album that is not public: the album id for a
// question-protected album, else what the album data call names (the
// album id when it names none). Nothing when the data call failed or
// answered empty: the album is dropped.
std::optional<QString> HiddenPhotoList(const PageContext& page, QStringView access, const AlbumRecord& record,
                                       HttpRequest& request, const QString& mainRoot, const QString& member)
{
    if (access == u"8")
        return record.albumId;
    request.url = AlbumDataCallAddress(mainRoot, member, record.albumId);
    // Not recorded as a page failure: the service refuses some of these
    // calls, and the album is then dropped quietly. One call per hidden
    // album holds up the whole list: a passing failure is tried again once
    // only, so a failing call settles within about two seconds.
    HttpRequest polite = PoliteRequest(page, request);
    polite.retry = polite.retry.withPassingRetriesAtMost(kDataCallPassingRetries);
    QString answer = FetchPageText(polite, int{kTextInflate} | int{kEncodingUtf8}).value_or(QString());
    if (answer.isEmpty())
        return std::nullopt;
    QString photoList = ExtractBetween(answer, u"',\"", u"\");", kExtractConsume);
    if (photoList.isEmpty())
        photoList = record.albumId;
    return photoList;
}

} // namespace

int ReadDecimal(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1; // saturate; the sign decides the clamp below
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

void ParseMainHostAlbums(AlbumListing& listing, const QString& address)
{
    const ServiceHosts& hosts = listing.page.hosts;
    // One request per parser run; only the address changes between fetches.
    HttpRequest request = MakePageRequest();
    request.url = address;
    QString page = FetchPage(listing.page, request);
    if (page.isEmpty())
        return;

    const QString owner = PageOwner(page);
    listing.owner.folder = owner;
    if (owner.isEmpty()) {
        listing.ui.messageBox(kAddressError, QString(), MsgButtons::Ok);
        return;
    }

    request.url = ExtractBetween(page, u"albumUrl : '", u"'", kExtractConsume);
    listing.owner.memberName = owner;

    if (request.url.isEmpty()) {
        // The page does not say where the album list is: the member's home
        // page does.
        request.url = MemberHomeAddress(hosts, address, owner);
        QString home = FetchPage(listing.page, request);
        if (home.isEmpty())
            return;
        request.url = ExtractBetween(home, u"albumUrl : '", u"'", kExtractConsume);
    }

    if (request.url.isEmpty())
        return;
    const QString list = FetchPage(listing.page, request);
    if (list.isEmpty())
        return;
    WalkMainHostAlbumList(listing, list, request);
}

bool WalkMainHostAlbumList(AlbumListing& listing, QStringView listText, HttpRequest& request)
{
    QList<QStringView> pieces;
    SplitText(listText, u"{id:", pieces);
    if (pieces.size() < 2)
        return true;

    const ServiceHosts& hosts = listing.page.hosts;
    const QString mainRoot = hosts.mainRoot();
    const QString member = listing.owner.memberName;
    AlbumRecord record; // the working record, reused for every album

    for (qsizetype i = 1; i < pieces.size(); ++i) {
        AlbumListEntry entry = ReadAlbumListEntry(pieces[i], record, hosts);
        if (entry.photoList.isEmpty()) {
            // Albums that are not public carry no photo list address; the
            // access code says why, and the data call names the list.
            ApplyAccessCode(entry.access, record, entry.cover, hosts);
            std::optional<QString> photoList =
                HiddenPhotoList(listing.page, entry.access, record, request, mainRoot, member);
            if (!photoList)
                continue; // a failed or empty data call drops the album
            entry.photoList = std::move(*photoList);
        }

        record.coverUrl = entry.cover;
        record.photoListUrl = entry.photoList;
        AddListedAlbum(listing.albums, record, listing.ui);
        if (StopRequested(listing))
            return false;
    }
    return true;
}

void ParseMemberHostAlbums(AlbumListing& listing, const QString& address)
{
    HttpRequest request = MakePageRequest();
    request.url = address;
    QString page = FetchPage(listing.page, request);
    if (page.isEmpty())
        return;

    QString owner = ExtractBetween(page, u"nickName : '", u"'", kExtractConsume);
    MakeSafeFileName(owner, kNoNameIndex, true);
    listing.owner.folder = owner;
    WalkMemberHostAlbumPage(listing, page);
}

bool WalkMemberHostAlbumPage(AlbumListing& listing, QStringView pageText)
{
    QList<QStringView> pieces;
    SplitText(pageText, u"<li class=\"w-cover", pieces);
    if (pieces.size() < 2)
        return true;

    AlbumRecord record; // access, spare numbers, id and description stay empty
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        QStringView piece = pieces[i];
        record.photoListUrl = ExtractBetween(piece, u"href=\"", u"\"", kExtractConsume);
        if (record.photoListUrl.isEmpty())
            continue;
        record.title = ExtractBetween(piece, u"title=\"", u"\"", kExtractConsume);
        record.coverUrl = ExtractBetween(piece, u"src=\"", u"\"", kExtractConsume);
        const qsizetype em = piece.indexOf(u"<em>");
        if (em >= 0)
            piece = piece.sliced(em + 4);
        record.count = ReadDecimal(ExtractBetween(piece, u"~ [", u"张", kExtractConsume));
        AddListedAlbum(listing.albums, record, listing.ui);
        if (StopRequested(listing))
            return false;
    }
    return true;
}

} // namespace corvina
