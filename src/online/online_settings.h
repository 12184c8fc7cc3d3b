// Build settings of the online services, read from nowhere at run time.
#pragma once

// The Steam Workshop legal agreement, opened in the overlay when Steam says
// the player has to accept it.
inline constexpr const char* workshop_legal_agreement_page =
    "https://steamcommunity.com/sharedfiles/workshoplegalagreement";

// An item's community page: the item id in decimal follows.
inline constexpr const char* workshop_item_page_prefix = "steam://url/CommunityFilePage/";
