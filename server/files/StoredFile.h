#pragma once
#include <QString>
#include <cstdint>
#include <string>

namespace cr {

// One file of the file store as the client's file list names it.
struct StoredFile {
    std::int32_t FileId = 0;
    std::string Name; // a plain name, unique within the client's flat cache
    std::int64_t Size = 0;
    std::int32_t Version = 0; // grows whenever the content changes
    std::string Location;     // download URL
    std::string FileType;     // extension, e.g. "html"
    std::int32_t FileTypeId = 0;
    std::int32_t ContentTypeId = 0;
    std::string Sha256; // lower-case hex of the content
    QString Area;       // "system", "logos" or "update"
    QString Path;       // where it lies on disk
};

// Content types in the file lists.
namespace content {
inline constexpr int SkinPicture = 1;
inline constexpr int Logo = 2;
inline constexpr int TableView = 3; // the table view's main page, the movie every table opens
inline constexpr int TableViewPart = 4;
inline constexpr int PlayerLogo = 5;
inline constexpr int ClientUpdate = 6;
} // namespace content

} // namespace cr
