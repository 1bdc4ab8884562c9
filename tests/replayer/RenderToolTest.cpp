/*
 * Registers one RenderTool test whose empty body checks nothing and passes.
 */
#include <gtest/gtest.h>
TEST(RenderTool, Placeholder) {}
