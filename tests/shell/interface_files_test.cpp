/*
 * Asks lookupInterfaceFile for page paths and checks the bytes, the MIME type and the error that
 * come back. The script's name is not written down here: scriptPath reads it out of the start
 * page, so the tests that need a real script under /assets/ rest on the root lookup. A path that
 * names no file has to give empty contents together with a G_IO_ERROR_NOT_FOUND error. The type
 * mapping is also checked alone, from path text only.
 */
#include "app/shell/interface_files.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using tessel::GErrorPtr;

std::string text(const tessel::InterfaceFile& file) {
    // Built from pointer and size, so a zero byte in the file would not cut the text short.
    gsize size = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(file.contents.get(), &size));
    return std::string(data, size);
}

// The script that index.html loads, as the page would request it.
std::string scriptPath() {
    GErrorPtr error;
    std::string page = text(tessel::lookupInterfaceFile("/", error));
    size_t start = page.find("src=\"/assets/");
    if (start == std::string::npos) return "";
    // Skips the five characters src=" so that start rests on the slash; src="/assets/a.js" gives
    // /assets/a.js.
    start += 5;
    return page.substr(start, page.find('"', start) - start);
}

TEST(InterfaceFiles, RootAnswersTheStartPage) {
    ASSERT_TRUE(tessel::interfaceFilesPresent());
    for (const char* path : {"/", "", "/index.html"}) {
        GErrorPtr error;
        auto file = tessel::lookupInterfaceFile(path, error);
        ASSERT_TRUE(file.contents) << path;
        EXPECT_EQ(file.mimeType, "text/html");
        EXPECT_NE(text(file).find("<div id=\"app\"></div>"), std::string::npos);
        EXPECT_NE(text(file).find("<title>tesselview</title>"), std::string::npos);
    }
}

TEST(InterfaceFiles, ServesTheBuiltFilesWithTheirTypes) {
    std::string script = scriptPath();
    ASSERT_FALSE(script.empty());
    struct Case {
        std::string path;
        const char* mime;
    };
    for (const Case& c :
         {Case{script, "text/javascript"}, Case{"/patrons.json", "application/json"}}) {
        GErrorPtr error;
        auto file = tessel::lookupInterfaceFile(c.path, error);
        ASSERT_TRUE(file.contents) << c.path << ": " << (error ? error->message : "");
        EXPECT_EQ(file.mimeType, c.mime) << c.path;
        EXPECT_GT(g_bytes_get_size(file.contents.get()), 0u);
    }
}

TEST(InterfaceFiles, PathsOutsideTheFolderOrMissingFailAsNotFound) {
    std::string script = scriptPath();
    // A path with ".." fails even where resolving it would land on a real file, as
    // /assets/../index.html would. A folder is no file either, with or without its closing slash.
    for (std::string path :
         {std::string("/missing.js"), std::string("/assets/"), std::string("/assets"),
          std::string("/../index.html"), std::string("/assets/../index.html"),
          std::string("/..") + script, std::string("/index.html/.."),
          std::string("/tessel/interface/index.html")}) {
        GErrorPtr error;
        auto file = tessel::lookupInterfaceFile(path, error);
        EXPECT_FALSE(file.contents) << path;
        ASSERT_TRUE(error) << path;
        EXPECT_TRUE(g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_NOT_FOUND)) << path;
    }
}

TEST(InterfaceFiles, MimeTypesByExtension) {
    struct Case {
        const char* path;
        const char* mime;
    };
    // Only the last extension counts: /x.json.bak is not JSON, and falls back to the same type as
    // a name with no extension.
    for (const Case& c :
         {Case{"/index.html", "text/html"}, Case{"/assets/a-1.js", "text/javascript"},
          Case{"/assets/a.css", "text/css"}, Case{"/assets/n.woff2", "font/woff2"},
          Case{"/patrons.json", "application/json"}, Case{"/i.svg", "image/svg+xml"},
          Case{"/i.png", "image/png"}, Case{"/README", "application/octet-stream"},
          Case{"/x.json.bak", "application/octet-stream"}}) {
        EXPECT_EQ(tessel::interfaceMimeType(c.path), c.mime) << c.path;
    }
}

}  // namespace
