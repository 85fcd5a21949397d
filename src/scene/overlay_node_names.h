#pragma once

namespace orvanel {

// Names of the overlay nodes the analysis overlays and the interaction refresh both find.
inline constexpr const char* kSelectionOverlayName = "__OrvanelSelectionOverlay";
inline constexpr const char* kPivotOverlayName = "__OrvanelPivotOverlay";
inline constexpr const char* kRiggingOverlayName = "__OrvanelRiggingOverlay";
inline constexpr const char* kMeshVertexOverlayName = "__OrvanelMeshVertexOverlay";
inline constexpr const char* kInteractionOverlayName = "__OrvanelInteractionOverlay";
inline constexpr const char* kWorldAxesName = "__OrvanelWorldAxes";

}  // namespace orvanel
