/*
 * Edits the start page by plain text search, first around the APK flag and then after the head
 * tag, skipping a step whose marker is absent.
 */
#include "contentserver/index_page.h"

std::string index_page_injection(bool lowSpec) {
    std::string injection(desktopFlagScript);
    // This text opens a script element and leaves it open, so the low-spec text joins the same
    // script before scriptEnd closes it.
    if (lowSpec) {
        injection += lowSpecScript;
    }
    injection += scriptEnd;
    return injection;
}

std::string rewrite_index_page(std::string_view page, bool lowSpec) {
    std::string out(page);
    const size_t flag = out.find(apkFlagOn);
    if (flag != std::string::npos) {
        const size_t style = out.find(loadingOverlayStyle);
        if (style != std::string::npos && style < flag) {
            const size_t end = out.find(scriptEnd, flag);
            if (end != std::string::npos) {
                // The span includes the closing tag: with style at 100 and the 9-byte tag at 300,
                // 209 bytes go.
                out.erase(style, end + scriptEnd.size() - style);
            }
        }
        // After an erase the first flag is gone with the span, so this finds a later one.
        const size_t remaining = out.find(apkFlagOn);
        if (remaining != std::string::npos) {
            out.replace(remaining, apkFlagOn.size(), apkFlagOff);
        }
    }
    // Searched after the edits above, since they shift offsets.
    const size_t head = out.find(headTag);
    if (head != std::string::npos) {
        out.insert(head + headTag.size(), index_page_injection(lowSpec));
    }
    return out;
}
