#include "scene/photo_mode_options.h"

#include <nlohmann/json.hpp>

#include "platform/json/object_reader.h"

namespace orvanel {
namespace {

PhotoCaptureMode captureModeFromText(const json::ObjectReader& reader, std::string_view key) {
  std::string text = reader.requiredString(key);
  if (text == "photo") {
    return PhotoCaptureMode::photo;
  }
  if (text == "video") {
    return PhotoCaptureMode::video;
  }
  reader.failInvalidValue(key, "It must be \"photo\" or \"video\".");
}

PhotoFilter filterFromText(const json::ObjectReader& reader, std::string_view key) {
  std::string text = reader.requiredString(key);
  for (PhotoFilter filter : kAllPhotoFilters) {
    if (rawValue(filter) == text) {
      return filter;
    }
  }
  reader.failInvalidValue(key, "It must name a photo filter.");
}

}  // namespace

std::string_view rawValue(PhotoCaptureMode mode) {
  return mode == PhotoCaptureMode::photo ? "photo" : "video";
}

std::string_view rawValue(PhotoFilter filter) {
  switch (filter) {
    case PhotoFilter::original:
      return "original";
    case PhotoFilter::blur:
      return "blur";
    case PhotoFilter::vignette:
      return "vignette";
    case PhotoFilter::monochrome:
      return "monochrome";
    case PhotoFilter::warm:
      return "warm";
    case PhotoFilter::cool:
      return "cool";
  }
  return "original";
}

nlohmann::json toJson(const PhotoModeOptions& options) {
  nlohmann::json result{{"captureMode", rawValue(options.captureMode)},
                        {"lightIntensity", options.lightIntensity},
                        {"backgroundFilter", rawValue(options.backgroundFilter)},
                        {"modelFilter", rawValue(options.modelFilter)},
                        {"liveFiltersEnabled", options.liveFiltersEnabled},
                        {"cropRect",
                         {{"x", options.cropRect.x},
                          {"y", options.cropRect.y},
                          {"width", options.cropRect.width},
                          {"height", options.cropRect.height}}},
                        {"isCropEnabled", options.isCropEnabled}};
  if (options.backgroundImageURL) {
    result["backgroundImageURL"] = *options.backgroundImageURL;
  }
  return result;
}

PhotoModeOptions photoModeOptionsFromJson(const nlohmann::json& value, const std::string& path) {
  json::ObjectReader reader(value, path);
  PhotoModeOptions options;
  options.captureMode = captureModeFromText(reader, "captureMode");
  options.lightIntensity = reader.requiredDouble("lightIntensity");
  options.backgroundImageURL = reader.optionalString("backgroundImageURL");
  options.backgroundFilter = filterFromText(reader, "backgroundFilter");
  options.modelFilter = filterFromText(reader, "modelFilter");
  options.liveFiltersEnabled = reader.requiredBool("liveFiltersEnabled");
  json::ObjectReader crop = reader.requiredObject("cropRect");
  options.cropRect = PhotoCropRect{crop.requiredDouble("x"), crop.requiredDouble("y"),
                                   crop.requiredDouble("width"), crop.requiredDouble("height")};
  options.isCropEnabled = reader.requiredBool("isCropEnabled");
  return options;
}

}  // namespace orvanel
