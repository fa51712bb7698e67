// Prints the rows of one table as read by mdb-reader, one line per row, for
// tests written in other languages: every field is the hex of its UTF-8
// text (numbers and booleans as JavaScript prints them, dates in ISO form,
// binary data as hex text), or "-" for NULL, separated by tabs. The first
// line holds the column names the same way.
// Usage: node mdbreader-rows.mjs FILE TABLE
import MDBReader from "mdb-reader";
import { readFileSync } from "fs";

const [file, table] = process.argv.slice(2);
const db = new MDBReader(readFileSync(file));
const t = db.getTable(table);
const names = t.getColumnNames();
const hex = (s) => Buffer.from(String(s), "utf8").toString("hex");
const lines = [names.map(hex).join("\t")];
for (const r of t.getData()) {
  lines.push(names.map((n) => {
    const v = r[n];
    if (v === null || v === undefined) return "-";
    if (v instanceof Date) return hex(v.toISOString());
    if (Buffer.isBuffer(v)) return hex(v.toString("hex"));
    return hex(v);
  }).join("\t"));
}
process.stdout.write(lines.join("\n") + "\n");
