// Prints every user table of a JET database, as mdb-reader reads it, in the
// writer's JSON shape: {"tables": {"T": {"columns": [...], "rows": [[...]]}}}.
// Dates come out as "YYYY-MM-DDTHH:MM:SS". Usage: node dump.mjs FILE.mdb
import { readFileSync } from "node:fs";
import MDBReader from "mdb-reader";

const typeNames = {
    byte: "BYTE", integer: "INT", long: "LONG", float: "FLOAT", double: "DOUBLE",
    boolean: "BOOLEAN", datetime: "DATETIME", text: "TEXT", memo: "MEMO",
    repid: "GUID", bigint: "BIGINT", datetimextended: "DATETIMEEXT",
};

// Values in the writer's notation: large numbers as their digits (JSON has
// no 64-bit integers), GUIDs in braces, extended dates "YYYY-MM-DDTHH:MM:SS.fffffff".
function value(v, type) {
    if (v === null || v === undefined) return null;
    if (v instanceof Date) return v.toISOString().slice(0, 19);
    if (typeof v === "bigint") return v.toString();
    if (type === "repid") return "{" + v.toUpperCase() + "}";
    if (type === "datetimextended")
        return v.slice(0, 10).replaceAll(".", "-") + "T" + v.slice(11, 27);
    return v;
}

const reader = new MDBReader(readFileSync(process.argv[2]));
const tables = {};
for (const name of reader.getTableNames()) {
    const table = reader.getTable(name);
    const columns = table.getColumns().map((c) => {
        const column = { name: c.name, type: typeNames[c.type] ?? c.type };
        if (c.type === "text") column.size = c.size / 2;
        return column;
    });
    const types = table.getColumns().map((c) => c.type);
    const rows = table.getData().map((row) => columns.map((c, i) => value(row[c.name], types[i])));
    tables[name] = { columns, rows, rowCount: table.rowCount };
}
process.stdout.write(JSON.stringify({ tables }));
