/*
 * Builds a Y-up COLLADA 1.4.1 document whose one geometry holds a single triangle over three
 * positions plus two line segments on the same vertices; callers splice in the library nodes, the
 * visual scene's nodes and the triangle's index list.
 */
#include "support/collada_triangle_document.h"

namespace orvanel::testing {

std::string colladaTriangleDocument(const std::string& libraryNodes, const std::string& sceneNodes,
                                    const std::string& indices) {
  // The arguments go in as raw XML text; `indices` fills a one-triangle list whose only input sits
  // at offset 0, so three indices in 0 to 2 match its count.
  return R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
<asset><up_axis>Y_UP</up_axis></asset>
<library_geometries><geometry id="tri"><mesh>
<source id="p"><float_array id="pa" count="9">0 0 0 1 0 0 0 1 0</float_array>
<technique_common><accessor source="#pa" count="3" stride="3"><param name="X" type="float"/>
<param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
<vertices id="v"><input semantic="POSITION" source="#p"/></vertices>
<triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/><p>)" +
         indices + R"(</p></triangles>
<lines count="2"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 1 2</p></lines>
</mesh></geometry></library_geometries>
<library_nodes>)" +
         libraryNodes + R"(</library_nodes>
<library_visual_scenes><visual_scene id="scene">)" +
         sceneNodes + R"(</visual_scene></library_visual_scenes>
<scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>
)";
}

}  // namespace orvanel::testing
