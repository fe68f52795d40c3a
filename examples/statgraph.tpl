/* A statistical graph: a smoothed line over the observations, a line from
   a slope and an intercept, needles, a step plot, an inset with values and
   options, a title and object paths. It compiles into a graph tree (charts,
   chart data with their roles, axes, a legend). Each statement's options
   stand after its INSET and LABELS in the order the graph writes them back,
   so that its written source compiles into the same stored bytes. */
define statgraph growth;
  LINEPLOT X=age Y=height / INSET='Height by age' SMOOTH=50 CLINE=darkblue LSTYLE=2;
  OVERLAY SCATTERPLOT Y=weight CLASS=sex / LABELS=name SYMSHAPE=circle SYMCOLOR=red NEEDLESIZE=2;
  LINEPLOT X=( age + 0.5 ) SLOPE=b1 YINTERCEPT=b0 / INSET=YES CLINE=gray;
  STEPPLOT Y=cumulative / JUSTIFY=CENTER JOIN=OFF;
  INSET 'Mean height' mean_height n / POSITION=SOUTHEAST BORDER=LINE;
  GTITLE 'Height and weight of the ''class'' by age';
  OBJECTPATH Growth.Fit Growth.Observations;
end;
