#pragma once

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace orvanel {

enum class PhotoCaptureMode { photo, video };

/// The names of the photo filters; no filter is applied anywhere.
enum class PhotoFilter { original, blur, vignette, monochrome, warm, cool };

inline constexpr std::array<PhotoFilter, 6> kAllPhotoFilters{
    PhotoFilter::original,   PhotoFilter::blur, PhotoFilter::vignette,
    PhotoFilter::monochrome, PhotoFilter::warm, PhotoFilter::cool};

/// A rectangle by origin and size, inside the unit square by default.
struct PhotoCropRect {
  double x = 0.18;
  double y = 0.15;
  double width = 0.64;
  double height = 0.7;

  friend bool operator==(const PhotoCropRect&, const PhotoCropRect&) = default;
};

/// Photo-mode settings of a viewer; the scene controller reads only the light intensity.
struct PhotoModeOptions {
  PhotoCaptureMode captureMode = PhotoCaptureMode::photo;
  double lightIntensity = 1.0;
  std::optional<std::string> backgroundImageURL;
  PhotoFilter backgroundFilter = PhotoFilter::original;
  PhotoFilter modelFilter = PhotoFilter::original;
  bool liveFiltersEnabled = false;
  PhotoCropRect cropRect;
  bool isCropEnabled = false;

  static PhotoModeOptions defaultOptions() { return PhotoModeOptions{}; }

  friend bool operator==(const PhotoModeOptions&, const PhotoModeOptions&) = default;
};

std::string_view rawValue(PhotoCaptureMode mode);
std::string_view rawValue(PhotoFilter filter);

/// JSON form with the keys "captureMode", "lightIntensity", "backgroundImageURL" (only when
/// present), "backgroundFilter", "modelFilter", "liveFiltersEnabled", "cropRect" ({"x", "y",
/// "width", "height"}) and "isCropEnabled". Reading requires every key but the URL and throws
/// json::JsonError for a missing key, a wrong type or an unknown raw value.
nlohmann::json toJson(const PhotoModeOptions& options);
PhotoModeOptions photoModeOptionsFromJson(const nlohmann::json& value,
                                          const std::string& path = {});

}  // namespace orvanel
