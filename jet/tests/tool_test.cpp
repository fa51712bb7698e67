// The jet tool: exit codes, one-line errors, CSV per RFC 4180.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include <unistd.h>

#include "test_util.h"

namespace {

struct Result {
    // Starts at -1 and stays there when the tool did not exit normally, for instance when killed
    // by a signal.
    int rc = -1;
    std::string out, err;
};

Result run(const std::string &args)
{
    // One file per process: ctest runs the tests of this file side by side.
    std::string errFile = ::testing::TempDir() + "jet_tool_stderr." + std::to_string(::getpid()) + ".txt";
    // The tool path is single-quoted, but args go to the shell as written, so callers wrap paths
    // with q(). stderr goes to a per-process file because popen captures only stdout.
    std::string cmd = std::string("'") + JET_TOOL + "' " + args + " 2>'" + errFile + "'";
    Result r;
    FILE *pipe = popen(cmd.c_str(), "r");
    std::array<char, 65536> buf;
    std::size_t n;
    // Reads stdout until fread returns 0. Collecting all output before pclose keeps the child from
    // blocking on a full pipe.
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0)
        r.out.append(buf.data(), n);
    int status = pclose(pipe);
    // Decodes the wait status from pclose. Only a normal exit yields its code.
    r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = jet::test::readText(errFile);
    std::remove(errFile.c_str());
    return r;
}

// Single-quotes a word so the shell passes spaces and other shell characters through unchanged.
std::string q(const std::string &s) { return "'" + s + "'"; }

} // namespace

TEST(JetTool, FailuresExitOneWithOneLine)
{
    const std::string service = jet::test::fixture("orvane/plain/orvane2001v3.mdb");
    // Each entry must fail: missing or unknown command, missing or unreadable database, a file
    // that is not a database, unknown table, and bad SQL.
    for (const std::string &args :
         {std::string(""), std::string("bogus"), std::string("tables"),
          std::string("tables /nonexistent.mdb"), "tables " + q(jet::test::fixture("README.md")),
          "export " + q(service) + " nosuchtable", "sql " + q(service) + " 'SELECT id FROM tablep'",
          "sql " + q(service) + " 'SELECT * FROM tablep WHERE nofield IS NULL'",
          "schema " + q(service) + " nosuchtable"}) {
        SCOPED_TRACE(args);
        Result r = run(args);
        EXPECT_EQ(r.rc, 1);
        EXPECT_TRUE(r.out.empty());
        ASSERT_FALSE(r.err.empty());
        // The first newline must be the last byte, so stderr holds exactly one terminated line.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // exactly one line
    }
}

TEST(JetTool, ListsTablesAndInfo)
{
    Result r = run("tables " + q(jet::test::fixture("real/nwind.mdb")));
    EXPECT_EQ(r.rc, 0);
    // The name is matched as UTF-8 bytes, and system tables must not be listed.
    EXPECT_NE(r.out.find("Ums\xC3\xA4tze\n"), std::string::npos);
    EXPECT_EQ(r.out.find("MSysObjects"), std::string::npos);
    r = run("info " + q(jet::test::fixture("real/testV1997.mdb")));
    EXPECT_EQ(r.rc, 0);
    EXPECT_NE(r.out.find("engine: JET3"), std::string::npos);
}

TEST(JetTool, ExportIsRfc4180Csv)
{
    const std::string service = jet::test::fixture("orvane/plain/orvane2001v3.mdb");
    Result r = run("export " + q(service) + " TABLEP");
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find("\r\n")),
              "id,emetteurp,naccordp,dateaccordp,clientp,materielp,numseriepret,motifp,parquip,"
              "dateenvoip,retourmathsp,dateretourhsp,rdzvp,nomauteurp");
    // Multi-line addresses are quoted with their CRLF kept.
    EXPECT_NE(r.out.find("\"Librairie C\xC3\xB4t\xC3\xA9 Cour\r\n"), std::string::npos);
    // Every record, including the last, ends with CRLF.
    EXPECT_EQ(r.out.substr(r.out.size() - 2), "\r\n");

    // The SQL doubles the single quote inside the literal, and the shell's double quotes keep it
    // intact.
    r = run("sql " + q(service) + " \"SELECT * FROM orvane2001 WHERE client='L''Atelier du Son' AND id = 3\"");
    ASSERT_EQ(r.rc, 0) << r.err;
    std::size_t lines = 0;
    // Counts rows that begin with id 3. Stepping i past each match keeps find from hitting the
    // same one again.
    for (std::size_t i = 0; (i = r.out.find("\n3,", i)) != std::string::npos; ++i)
        ++lines;
    EXPECT_EQ(lines, 1u);
    EXPECT_NE(r.out.find("L'Atelier du Son"), std::string::npos);

    // Plain values stay unquoted, in the canonical number and date forms.
    r = run("export " + q(jet::test::fixture("real/testV1997.mdb")) + " Table1");
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find("\r\n")), "A,B,C,D,E,F,G,H,I");
    // Dates come out in ISO form with seconds, decimals use a point, and booleans print as true.
    EXPECT_NE(r.out.find("\r\nabcdefg,hijklmnop,2,222,333333333,444.555,1974-09-21T00:00:00,3.5,true\r\n"),
              std::string::npos);
}
