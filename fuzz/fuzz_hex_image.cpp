// Intel HEX tables from arbitrary text: the line reader and the flash image with its pages.
#include "fuzz_check.h"
#include "hex_image.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n')
            lines.emplace_back();
        else
            lines.back() += static_cast<char>(data[i]);
    }
    for (const std::string& line : lines) {
        std::string reason;
        const auto record = provisioning::ParseHexLine(line, &reason);
        FUZZ_CHECK(record.has_value() == reason.empty());
        // A record holds at most 255 data bytes; its line has at least the 11 fixed digits.
        if (record) FUZZ_CHECK(record->data.size() <= 255 && line.size() >= 11);
    }
    constexpr std::size_t kFlash = 32768, kPage = 128;
    const provisioning::ImageResult result = provisioning::BuildFlashImage(lines, kFlash);
    FUZZ_CHECK(result.image.has_value() == result.error.empty());
    if (!result.image) return 0;
    const provisioning::FlashImage& image = *result.image;
    FUZZ_CHECK(!image.bytes.empty() && image.bytes.size() <= kFlash);
    const std::size_t pages = image.pageCount(kPage);
    FUZZ_CHECK(pages * kPage >= image.bytes.size() && (pages - 1) * kPage < image.bytes.size());
    for (std::size_t n = 0; n < pages; ++n) {
        const std::vector<std::uint8_t> page = image.page(n, kPage);
        FUZZ_CHECK(page.size() == kPage);
        for (std::size_t i = 0; i < kPage; ++i) {
            const std::size_t at = n * kPage + i;
            FUZZ_CHECK(page[i] == (at < image.bytes.size() ? image.bytes[at] : 0));
        }
    }
    return 0;
}
