#include "platform/glib_owner.hpp"

#include <gtest/gtest.h>

namespace zarvo::platform {
namespace {

// Each owner gives back exactly the reference it holds: the object lives
// while one does, and goes with the last (a leak would keep it, a second
// unref would end it early).
TEST(GlibOwner, ObjectOwnersReleaseExactlyTheirReferences) {
  GObjectPtr<GObject> first(G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr)));
  const WeakObject<GObject> weak(first.get());
  {
    const auto second = ref_of(first.get());
    first.reset();
    EXPECT_EQ(weak.get().get(), second.get());
  }
  EXPECT_EQ(weak.get(), nullptr);
}

TEST(GlibOwner, AnErrorIsKeptUntilTheNextCallAsksAgain) {
  GlibError error;
  const auto read = [&](const char* path) {
    gchar* contents = nullptr;
    const bool done = g_file_get_contents(path, &contents, nullptr, error.out());
    const GlibPtr<char> owned(contents);
    return done;
  };
  EXPECT_FALSE(error);
  EXPECT_EQ(error.message(), "unbekannter Fehler");
  EXPECT_FALSE(read("/nonexistent/zarvo-a"));
  ASSERT_TRUE(error);
  EXPECT_TRUE(error.matches(G_FILE_ERROR, G_FILE_ERROR_NOENT));
  EXPECT_NE(error.message().find("zarvo-a"), std::string::npos);
  // The first error is let go when the next call gets the parameter.
  EXPECT_FALSE(read("/nonexistent/zarvo-b"));
  EXPECT_NE(error.message().find("zarvo-b"), std::string::npos);
  EXPECT_TRUE(read("/proc/self/stat"));
  EXPECT_FALSE(error);
}

}  // namespace
}  // namespace zarvo::platform
