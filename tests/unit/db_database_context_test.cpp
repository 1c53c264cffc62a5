#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/error.h"
#include "db/database_context.h"
#include "db/movie_rows.h"
#include "support/error_of.h"

namespace db {
namespace {

Query MakeQuery() {
  Query query;
  query.Assign({"fid", "title", "typ", "notiz"}, {{"7", "Alien", "1", std::nullopt}, {"8", "", std::nullopt, "x"}});
  return query;
}

TEST(DatabaseQuery, ValuesByColumnNameAsTextOrInteger) {
  Query query = MakeQuery();
  ASSERT_EQ(query.RecordCount(), 2u);
  EXPECT_EQ(query.FieldText("fid"), "7");
  EXPECT_EQ(Field::Of(Query::Record(query, 0), "fid").Integer(), 7);
  EXPECT_EQ(query.FieldText("notiz"), "");  // NULL
  EXPECT_EQ(query.FieldText("FID"), "7");   // column names compare without case
  const Query::Record second(query, 1);
  EXPECT_EQ(second.FieldText("title"), "");
  EXPECT_EQ(Field::Of(second, "typ").Integer(), 0);  // NULL
  EXPECT_EQ(second.FieldText("notiz"), "x");
}

TEST(DatabaseQuery, RowsAreWalkedInOrderAndPastTheLastReadAsNoRow) {
  Query query = MakeQuery();
  std::vector<std::string> titles;
  for (const Query::Record row : query) titles.push_back(row.FieldText("fid") + ":" + row.FieldText("title"));
  EXPECT_EQ(titles, (std::vector<std::string>{"7:Alien", "8:"}));
  const Query::Record past_the_last(query, 2);
  EXPECT_EQ(past_the_last.FieldText("title"), "");
  EXPECT_EQ(Field::Of(past_the_last, "typ").Integer(), 0);
  EXPECT_THROW(past_the_last.FieldText("ordered"), common::Error);
}

TEST(DatabaseQuery, EmptyResultStillKnowsItsColumns) {
  Query query;
  query.Assign({"sprache"}, {});
  EXPECT_EQ(query.RecordCount(), 0u);
  EXPECT_EQ(query.FieldText("sprache"), "");
  EXPECT_THROW(query.FieldText("title"), common::Error);
}

TEST(DatabaseQuery, MissingColumnAndNonIntegerText) {
  Query query = MakeQuery();
  EXPECT_EQ(test_support::ErrorOf([&] { query.FieldText("ordered"); }), "Field not found : \"ordered\"");
  // A row's field of a column the result lacks is taken without failing; reading it fails.
  const Field missing = Field::Of(Query::Record(query, 0), "ordered");
  EXPECT_EQ(test_support::ErrorOf([&] { missing.Text(); }), "Field not found : \"ordered\"");
  EXPECT_THROW(missing.Integer(), common::Error);
  EXPECT_EQ(test_support::ErrorOf([&] { Field::Of(Query::Record(query, 0), "title").Integer(); }),
            "\"Alien\" is an invalid integer");
}

TEST(DatabaseQuery, CloseDropsRowsAndColumns) {
  Query query = MakeQuery();
  query.Close();
  EXPECT_EQ(query.RecordCount(), 0u);
  EXPECT_THROW(query.FieldText("fid"), common::Error);
}

}  // namespace
}  // namespace db
