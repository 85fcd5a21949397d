#pragma once
// A producer's articulation report that passes every check: fixed part "base" exported as
// Base, pivot part "lid" as Lid and rotating part "handle" as Handle, under root BoxRoot and
// pivot node LidPivot.

#include <nlohmann/json.hpp>

namespace orvanel::testing {

inline nlohmann::json validProducerReport() {
  using nlohmann::json;
  return json{{"schema", "tavimere.local.rigid_articulation.v1"},
              {"status", "success"},
              {"plan",
               {{"source_mode", "multi_object"},
                {"fixed_parts", {"base"}},
                {"pivot_part", "lid"},
                {"rotating_parts", {"handle"}},
                {"export_names", {{"base", "Base"}, {"lid", "Lid"}, {"handle", "Handle"}}},
                {"root_name", "BoxRoot"},
                {"pivot_node_name", "LidPivot"},
                {"unity_rotation_axis", "Y"},
                {"requires_blender", true},
                {"network_required", false}}},
              {"result",
               {{"schema", "tavimere.local.rigid_articulation.blender.v1"},
                {"hierarchy", {{"BoxRoot", {"LidPivot", "Base"}}, {"LidPivot", {"Lid", "Handle"}}}},
                {"source_mode", "multi_object"},
                {"mesh_names", {"base", "lid", "handle"}},
                {"mesh_count", 3},
                {"armature_count", 0}}},
              {"verification",
               {{"schema", "tavimere.local.rigid_articulation.verification.v1"},
                {"passed", true},
                {"missing", json::array()},
                {"armature_count", 0},
                {"hierarchy_valid", true},
                {"root_parent_is_none", true},
                {"root_transform_neutral", true},
                {"rotating_changed_90", true}}}};
}

}  // namespace orvanel::testing
