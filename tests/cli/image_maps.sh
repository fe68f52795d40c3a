# Sourced by the graph image tests: wraps each image map file (*.map) in
# DIR as an XHTML map element (MAP.xhtml beside it) and has xmllint read it.
image_maps_check() { # DIR
  for map in "$1"/*.map; do
    { echo "<map xmlns=\"http://www.w3.org/1999/xhtml\" name=\"m\">"; cat "$map"; echo "</map>"; } \
      >"$map.xhtml"
    xmllint --noout "$map.xhtml"
  done
}
