// Destroying a scene tree may happen while a failed allocation unwinds: it must not allocate.
// This file counts the allocations of the whole test program while a flag is set.
#include <cstdlib>
#include <memory>
#include <new>

#include <gtest/gtest.h>

#include "platform/scene/node.h"

namespace {

bool countingAllocations = false;
std::size_t allocations = 0;

}  // namespace

void* operator new(std::size_t size) {
  if (countingAllocations) {
    ++allocations;
  }
  if (void* memory = std::malloc(size == 0 ? 1 : size)) {
    return memory;
  }
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
  std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}

namespace orvanel::sg {
namespace {

TEST(NodeDestructionTest, DestroyingDeepAndWideTreesAllocatesNothing) {
  // A thousand chains of a hundred nodes, each link with a few leaves, and a subtree that
  // something else still holds.
  auto root = Node::make("root");
  auto kept = Node::make("kept");
  kept->addChild(Node::make("kept child"));
  for (int chain = 0; chain < 1000; ++chain) {
    Node* tip = root.get();
    for (int depth = 0; depth < 100; ++depth) {
      auto link = Node::make();
      for (int leaf = 0; leaf < 3; ++leaf) {
        link->addChild(Node::make());
      }
      tip->addChild(link);
      tip = link.get();
    }
    if (chain == 500) {
      tip->addChild(kept);
    }
  }
  std::weak_ptr<Node> watched = root->children().back()->children().front();

  countingAllocations = true;
  root.reset();
  countingAllocations = false;

  EXPECT_EQ(allocations, 0u);
  EXPECT_TRUE(watched.expired());
  EXPECT_EQ(kept->parent(), nullptr);
  EXPECT_EQ(kept->children().size(), 1u);
}

}  // namespace
}  // namespace orvanel::sg
