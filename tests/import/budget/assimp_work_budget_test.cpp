// The Assimp road charges the work budget for what it converts: a node per Assimp node, and the
// elements and triangles (lines count one each) of every geometry once, however many nodes
// show it. DAE files take it (OBJ files our reader hands over: obj_work_budget_test.cpp).
#include <gtest/gtest.h>

#include "import/assimp/assimp_reader.h"
#include "reader_budget_probe.h"

namespace orvanel {
namespace {

using Measure = memory::WorkBudget::Measure;

// A geometry of two triangles (one material) and a line (another), shown by two nodes; the
// second has a child without content.
constexpr const char* kDaeScene = R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><up_axis>Y_UP</up_axis></asset>
  <library_geometries>
    <geometry id="quad" name="quad">
      <mesh>
        <source id="quad-positions">
          <float_array id="quad-positions-array" count="12">0 0 0 1 0 0 1 1 0 0 1 0</float_array>
          <technique_common>
            <accessor source="#quad-positions-array" count="4" stride="3">
              <param name="X" type="float"/><param name="Y" type="float"/>
              <param name="Z" type="float"/>
            </accessor>
          </technique_common>
        </source>
        <vertices id="quad-vertices"><input semantic="POSITION" source="#quad-positions"/></vertices>
        <triangles count="2" material="red">
          <input semantic="VERTEX" source="#quad-vertices" offset="0"/><p>0 1 2 0 2 3</p>
        </triangles>
        <lines count="1" material="blue">
          <input semantic="VERTEX" source="#quad-vertices" offset="0"/><p>0 2</p>
        </lines>
      </mesh>
    </geometry>
  </library_geometries>
  <library_visual_scenes>
    <visual_scene id="scene">
      <node id="first"><instance_geometry url="#quad"/></node>
      <node id="second"><instance_geometry url="#quad"/><node id="empty"/></node>
    </visual_scene>
  </library_visual_scenes>
  <scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>
)";

TEST(AssimpWorkBudgetTest, DaeFilesChargeNodesAndEachSharedGeometryOnce) {
  testing::expectReaderCharges(
      orvanel::import::assimp::readDae,
      {
          {"nodes", "nodes.dae", kDaeScene, Measure::nodes, 3,
           "nodes.dae could not be loaded: it has more than 2 nodes, the most a model of its size "
           "may have."},
          {"elements", "elements.dae", kDaeScene, Measure::elements, 2,
           "elements.dae could not be loaded: it has more than 1 geometry elements, the most a "
           "model of its size may have."},
          {"triangles", "triangles.dae", kDaeScene, Measure::triangles, 3,
           "triangles.dae could not be loaded: it draws more than 2 triangles, the most a model of "
           "its size may draw."},
      });
}

}  // namespace
}  // namespace orvanel
