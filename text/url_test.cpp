#include <gtest/gtest.h>

#include "text/url.h"

namespace zoq {
namespace {

struct UrlRow {
  const char* url;
  const char* host;
  const char* hostPort;
  const char* path;
  std::int32_t port;
};

TEST(UrlSplit, SampleUrls) {
  const UrlRow rows[] = {
      {"http://Server:8080/a/B?x=1", "server", "server:8080", "/a/B?x=1", 8080},
      {"http://server", "server", "server", "/", 80},
      {"http://server:81", "server", "server:81", "/", 81},
      {"server/x", "server", "server", "/x", 80},
      {"see http://server/x", "server", "server", "/x", 80},
      {"http://server?x=1", "server?x=1", "server?x=1", "/", 80},
      {"http://server:8080.9/x", "server", "server:8080.9", "/x", 8080},
  };
  for (const UrlRow& row : rows) {
    SCOPED_TRACE(row.url);
    EXPECT_EQ(UrlHost(row.url), row.host);
    EXPECT_EQ(UrlHost(row.url, true), row.hostPort);
    EXPECT_EQ(UrlPath(row.url), row.path);
    EXPECT_EQ(UrlPort(row.url), row.port);
  }
}

TEST(UrlSplit, ProgramAddresses) {
  const Text url = "http://127.0.0.1:18080/blog/zoq/article/1.html";
  EXPECT_EQ(UrlHost(url), "127.0.0.1");
  EXPECT_EQ(UrlPort(url), 18080);
  EXPECT_EQ(UrlPath(url), "/blog/zoq/article/1.html");
  const Text chat = "http://127.0.0.1:18080/msgrd?v=3&uin=10001&site=qq&menu=yes";
  EXPECT_EQ(UrlPath(chat), "/msgrd?v=3&uin=10001&site=qq&menu=yes");
}

TEST(UrlSplit, OnlyTheSmallLetterHttpPrefixIsKnown) {
  EXPECT_EQ(UrlHost("https://server/x"), "https");
  EXPECT_EQ(UrlPath("https://server/x"), "//server/x");
  EXPECT_EQ(UrlPort("https://server/x"), 0);  // nothing after the colon of "https:"
  EXPECT_EQ(UrlHost("HTTP://Server/X"), "http");
  EXPECT_EQ(UrlPath("HTTP://Server/X"), "//Server/X");
}

TEST(UrlSplit, UserInformationIsNotRecognised) {
  const Text url = "http://user:secret@server/x";
  EXPECT_EQ(UrlHost(url), "user");
  EXPECT_EQ(UrlHost(url, true), "user:secret@server");
  EXPECT_EQ(UrlPort(url), 0);
  EXPECT_EQ(UrlPath(url), "/x");
  EXPECT_EQ(UrlPort("http://u:8@server/"), 8);
}

TEST(UrlSplit, Ports) {
  EXPECT_EQ(UrlPort("http://server:"), 0);
  EXPECT_EQ(UrlPort("http://server:abc/"), 0);
  EXPECT_EQ(UrlPort("http://server: 8081/"), 8081);
  EXPECT_EQ(UrlPort("http://server:4294967376/"), 80);  // 2^32 + 80
  EXPECT_EQ(UrlPort("http://server:-5/"), -5);
  EXPECT_EQ(UrlPort("http://server:1:2/"), 1);
}

// The host's own characters may occur earlier in the URL, inside "http://";
// the path must still start after the host, not at the prefix's slashes.
TEST(UrlSplit, HostsThatOccurInThePrefix) {
  EXPECT_EQ(UrlPath("http://h/x"), "/x");
  EXPECT_EQ(UrlPath("http://tp:81/x"), "/x");
  EXPECT_EQ(UrlPath("http://HTTP/a"), "/a");
  EXPECT_EQ(UrlPath("server see http://server/x"), "/x");
}

TEST(UrlSplit, PathKeepsCaseHostDoesNot) {
  EXPECT_EQ(UrlHost("http://WWW.Example.TEST/Index.HTML"), "www.example.test");
  EXPECT_EQ(UrlPath("http://WWW.Example.TEST/Index.HTML"), "/Index.HTML");
}

TEST(UrlSplit, EmptyHosts) {
  EXPECT_EQ(UrlHost(""), "");
  EXPECT_EQ(UrlPath(""), "/");
  EXPECT_EQ(UrlPort(""), 80);
  EXPECT_EQ(UrlHost("http://"), "");
  EXPECT_EQ(UrlPath("http://"), "/");
  EXPECT_EQ(UrlHost("http:///x"), "");
  EXPECT_EQ(UrlPath("http:///x"), "/x");
  EXPECT_EQ(UrlHost("http://:81/x"), "");
  EXPECT_EQ(UrlPort("http://:81/x"), 81);
  EXPECT_EQ(UrlPath("/"), "/");
}

}  // namespace
}  // namespace zoq
