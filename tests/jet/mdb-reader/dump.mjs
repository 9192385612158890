// Prints every user table of a JET database, as mdb-reader reads it, in the
// writer's JSON shape: {"tables": {"T": {"columns": [...], "rows": [[...]]}}}.
// Dates come out as "YYYY-MM-DDTHH:MM:SS". Usage: node dump.mjs FILE.mdb
import { readFileSync } from "node:fs";
import MDBReader from "mdb-reader";

const typeNames = {
    byte: "BYTE", integer: "INT", long: "LONG", float: "FLOAT", double: "DOUBLE",
    boolean: "BOOLEAN", datetime: "DATETIME", text: "TEXT", memo: "MEMO",
};

function value(v) {
    if (v instanceof Date) return v.toISOString().slice(0, 19);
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
    const rows = table.getData().map((row) => columns.map((c) => value(row[c.name])));
    tables[name] = { columns, rows, rowCount: table.rowCount };
}
process.stdout.write(JSON.stringify({ tables }));
