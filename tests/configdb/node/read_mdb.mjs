// Prints what the independent reader sees in a database: its password, its user tables, and one
// table as CSV (texts always quoted, numbers as JavaScript writes them, nulls empty).
//   node read_mdb.mjs <file.mdb> <table>
import MDBReader from "mdb-reader";
import { readFileSync } from "node:fs";

const [file, tableName] = process.argv.slice(2);
const reader = new MDBReader(readFileSync(file));
const table = reader.getTable(tableName);
const columns = table.getColumns();

const quote = (text) => `"${text.replaceAll('"', '""')}"`;
const field = (value) => (value === null ? "" : typeof value === "string" ? quote(value) : String(value));

const lines = [
  `password=${reader.getPassword() ?? ""}`,
  `tables=${reader.getTableNames().join(",")}`,
  `types=${columns.map((c) => c.type).join(",")}`,
  columns.map((c) => quote(c.name)).join(","),
  ...table.getData().map((row) => columns.map((c) => field(row[c.name])).join(",")),
];
process.stdout.write(lines.join("\n") + "\n");
