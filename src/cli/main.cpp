#include <cstdio>

#include "cli/product_version.h"

int main() {
  std::printf("orvanel-render %s (%s)\n", orvanel::product::kShortVersion,
              orvanel::product::kBuildNumber);
  return 0;
}
