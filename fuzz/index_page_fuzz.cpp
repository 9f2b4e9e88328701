// rewrite_index_page on any bytes: it never crashes, and the result is the page with at most
// the loading-overlay span erased, one APK flag turned off and the injection after "<head>";
// every other byte is kept in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "contentserver/index_page.h"

namespace {

void check(bool condition) {
    if (!condition) {
        abort();
    }
}

// The page after the one erase the rewrite may make, found on the original bytes.
std::string after_erase(std::string_view page) {
    std::string out(page);
    const size_t flag = page.find("window.__TAVRINE_APK__=true;");
    const size_t style = page.find("<style>.loading-overlay-dock{");
    if (flag == std::string_view::npos || style == std::string_view::npos || style > flag) {
        return out;
    }
    const size_t end = page.find("</script>", flag);
    if (end != std::string_view::npos) {
        out.erase(style, end + 9 - style);
    }
    return out;
}

void check_rewrite(std::string_view page, bool lowSpec) {
    const std::string out = rewrite_index_page(page, lowSpec);
    const std::string injection = index_page_injection(lowSpec);
    const bool hadFlag = page.find("window.__TAVRINE_APK__=true;") != std::string_view::npos;
    const std::string erased = hadFlag ? after_erase(page) : std::string(page);

    // Take the injection out again: it stands right after the first "<head>" when there is one.
    std::string rest = out;
    const size_t head = out.find("<head>");
    if (head != std::string::npos && out.compare(head + 6, injection.size(), injection) == 0) {
        rest.erase(head + 6, injection.size());
    }
    const bool injected = rest.size() != out.size();
    check(injected == (erased.find("<head>") != std::string::npos));

    // What is left is the erased page with at most its first flag turned off.
    const size_t flag = hadFlag ? erased.find("window.__TAVRINE_APK__=true;") : std::string::npos;
    if (flag == std::string::npos) {
        check(rest == erased);
        return;
    }
    check(rest.size() == erased.size() + 1);
    check(rest.compare(0, flag, erased, 0, flag) == 0);
    check(rest.compare(flag, 29, "window.__TAVRINE_APK__=false;") == 0);
    check(rest.compare(flag + 29, std::string::npos, erased, flag + 28, std::string::npos) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    check_rewrite(page, false);
    check_rewrite(page, true);
    return 0;
}
