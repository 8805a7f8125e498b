#include "text/codepages.h"

#include "text/encoding.h"

#include <unicode/ucnv.h>
#include <unicode/utypes.h>

#include <array>
#include <memory>

namespace corvina {

namespace {

// ICU names of the code pages the service uses. "windows-936-2000" is GBK as
// Windows 936 maps it; "windows-51949" is ICU's alias of EUC-KR.
const char* ConverterName(int codePage)
{
    switch (codePage) {
    case kCodePageGbk:
        return "windows-936-2000";
    case kCodePageBig5:
        return "windows-950";
    case kCodePageKorean:
        return "windows-51949";
    case kCodePageUtf8:
        return "UTF-8";
    default:
        return nullptr;
    }
}

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// One converter per code page and thread. A UConverter keeps conversion state
// and must never be shared between threads; worker threads convert pages at
// the same time, so each keeps its own set, closed when the thread ends.
// Opening a converter costs about three times a short title's conversion
// (bench_text), which is why they are kept rather than opened per call.
UConverter* ThreadConverter(int codePage)
{
    static constexpr std::array<int, 4> kCodePages = {kCodePageGbk, kCodePageBig5, kCodePageKorean, kCodePageUtf8};
    thread_local std::array<ConverterPtr, kCodePages.size()> converters;

    for (std::size_t i = 0; i < kCodePages.size(); ++i) {
        if (kCodePages[i] != codePage)
            continue;
        if (!converters[i]) {
            UErrorCode status = U_ZERO_ERROR;
            ConverterPtr opened(ucnv_open(ConverterName(codePage), &status));
            if (U_FAILURE(status))
                return nullptr;
            // Characters the code page lacks become '?', as the Windows
            // conversions of these code pages write them.
            status = U_ZERO_ERROR;
            ucnv_setSubstChars(opened.get(), "?", 1, &status);
            converters[i] = std::move(opened);
        }
        ucnv_reset(converters[i].get());
        return converters[i].get();
    }
    return nullptr;
}

} // namespace

QString CodePageBytesToWide(QByteArrayView bytes, int codePage)
{
    UConverter* converter = ThreadConverter(codePage);
    if (!converter)
        return {};

    // Every byte gives at most one UTF-16 unit in these code pages; the retry
    // only guards against a converter that substitutes more than that.
    QString text(bytes.size(), Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = ucnv_toUChars(converter, reinterpret_cast<UChar*>(text.data()), static_cast<int32_t>(text.size()),
                                   bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        text.resize(length);
        status = U_ZERO_ERROR;
        ucnv_reset(converter);
        length = ucnv_toUChars(converter, reinterpret_cast<UChar*>(text.data()), static_cast<int32_t>(text.size()),
                               bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    }
    if (U_FAILURE(status) || length <= 0)
        return {};
    text.resize(length);
    return text;
}

QByteArray WideToGbkBytes(QStringView text)
{
    UConverter* converter = ThreadConverter(kCodePageGbk);
    if (!converter)
        return {};

    // At most two bytes per UTF-16 unit; a surrogate pair becomes one '?'.
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        ucnv_fromUChars(converter, bytes.data(), static_cast<int32_t>(bytes.size()),
                        reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status) || length <= 0)
        return {};
    bytes.truncate(length);
    return bytes;
}

} // namespace corvina
