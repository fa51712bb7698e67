// Prints every table of an .mdb file as read by mdb-reader, as one JSON
// object: {"tables": {"name": {"rowCount": n, "columns": [...], "rows": [...]}}}.
// Usage: node mdbreader-json.mjs FILE [--system]
import MDBReader from "mdb-reader";
import { readFileSync } from "fs";

const file = process.argv[2];
const system = process.argv.includes("--system");
const db = new MDBReader(readFileSync(file));
const out = { tables: {} };
for (const name of db.getTableNames({ systemTables: system })) {
  const t = db.getTable(name);
  out.tables[name] = {
    rowCount: t.rowCount,
    columns: t.getColumns().map((c) => ({ name: c.name, type: c.type, size: c.size })),
    rows: t.getData().map((r) => t.getColumnNames().map((n) => {
      const v = r[n];
      if (v instanceof Date) return v.toISOString();
      if (Buffer.isBuffer(v)) return v.toString("hex");
      return v;
    })),
  };
}
process.stdout.write(JSON.stringify(out) + "\n");
