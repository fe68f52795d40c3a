/* The example Lua tagset, stored as tagsets.report (paths are read from
   the project root). */
DEFINE SCRIPT tagsets.report;
  IMPORT_FILENAME = "examples/report.lua";
END;
