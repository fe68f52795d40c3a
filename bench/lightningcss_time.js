// Times lightningcss on a stylesheet inside node: parse and print with error
// recovery, best of N runs; writes the milliseconds of the best run.
//   node lightningcss_time.js SHEET OUT [RUNS]
const fs = require('fs');
const { transform } = require('lightningcss');
const [sheet, out, runsText] = process.argv.slice(2);
const code = fs.readFileSync(sheet);
const runs = Number(runsText || 5);
let best = Infinity;
for (let i = 0; i < runs; ++i) {
  const start = process.hrtime.bigint();
  transform({ filename: sheet, code, errorRecovery: true, minify: false });
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  if (ms < best) best = ms;
}
fs.writeFileSync(out, String(best));
