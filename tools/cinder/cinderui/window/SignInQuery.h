#pragma once
// The query items a sign-in gives the advertising page, so that it can speak to the player's
// account: numbered items with integer values, as "key=value" joined by "&" in key order.
#include <QString>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ZEL {

// The group of veskpatch.cfg that keeps the query items of the last sign-in result, which the
// web views' addresses carry.
inline constexpr char kSignInQueryGroup[] = "SignInQuery";

// Item numbers. For the maker's own account server, its ticket's second-factor flags (0 or 1).
enum SignInQueryItem : int {
    kQueryMobileKeyAvailable = 1,
    kQueryAuthenticatedWithMobileKey = 2,
};

// The items of a sign-in by the back end `scheme` (an AuthScheme) whose auth token is
// `authToken`, in key order; none for other back ends or a token without a ticket.
std::vector<std::pair<int, int>> SignInQueryItems(int32_t scheme, const std::string& authToken);

// "1=0&2=1": the items sorted, each "%1=%2", joined with "&"; empty for no items.
QString SignInQueryText(std::vector<std::pair<int, int>> items);

}  // namespace ZEL
