#pragma once
// The HTML page of a PageData: inline SVG, the page's numbers as JSON for tests and for
// the script, and a little inline script that redraws the chosen record. No network,
// no external file.

#include <string>

#include "view/page_data.h"

namespace quellan {

/// The id of the <script type="application/json"> element that holds the numbers.
inline constexpr const char* kPageDataId = "quellan-data";

/// The most bytes a page takes, whatever its files and options: the records drawn and
/// the columns of every series and picture are capped so that it holds.
inline constexpr size_t kMostPageBytes = 8u << 20;

/// The whole page: title with the files and the stamps covered, the conventions, the
/// notes, the time series panels (full plane and half plane side by side, one time
/// axis) and per spectrum file the polar plot, frequency spectrum and parameters of
/// the default record (the highest sea), with a slider and list over the chosen ones.
[[nodiscard]] std::string RenderPage(const PageData& page);

/// The numbers of the page as one JSON object (also embedded in the page).
[[nodiscard]] std::string PageJson(const PageData& page);

}  // namespace quellan
