/* A graph description as XML. Every element of the description is an event
   of the same name: its start writes the start tag with the attributes the
   event carries (id, name, label, kind, value and missing from the event's
   records, then each pair of the writer's attribute list by name), its
   finish the end tag. A graph written to a file of its own begins with the
   XML declaration; as a destination's tagset the document has a root
   element "graphs" around its titles, tables and graphs. docs/graphdesc.md
   describes the form. */
DEFINE TAGSET tagsets.graph_xml;
  NOTES 'Graph descriptions as XML.';
  MAP = '<>&"';
  MAPSUB = '/&lt;/&gt;/&amp;/&quot;/';
  INDENT = 0;
  OUTPUT_TYPE = 'xml';
  BODY_MIMETYPE = 'text/xml';

  DEFINE EVENT doc;
    start:
      put '<?xml version="1.0" encoding="UTF-8"?>' NL;
      put '<graphs>' NL;
      set $in_document 'yes';
    finish:
      put '</graphs>' NL;
  END;

  /* A graph document writing into another document's stream is told so. */
  DEFINE EVENT graph_in_document;
    set $in_document 'yes';
  END;

  DEFINE EVENT system_title;
    put '<title>' VALUE '</title>' NL;
  END;

  DEFINE EVENT system_footer;
    put '<footnote>' VALUE '</footnote>' NL;
  END;

  DEFINE EVENT table;
    start:
      put '<table>' NL;
    finish:
      put '</table>' NL;
  END;

  DEFINE EVENT row;
    start:
      put '<row>' NL;
    finish:
      put '</row>' NL;
  END;

  DEFINE EVENT data;
    put '<cell>' VALUE '</cell>' NL;
  END;

  DEFINE EVENT header;
    put '<heading>' VALUE '</heading>' NL;
  END;


  /* The attributes of the element being written, each written as it came:
     the view has already converted its texts through the character map
     (method 915), so they go out through a memory stream, unmapped. */
  DEFINE EVENT attributes;
    do /if exists(REF_ID);
      set $$attribute trim(REF_ID);
      put ' id="';
      putstream attribute;
      put '"';
    done;
    do /if exists(NAME);
      set $$attribute trim(NAME);
      put ' name="';
      putstream attribute;
      put '"';
    done;
    do /if exists(LABEL);
      set $$attribute trim(LABEL);
      put ' label="';
      putstream attribute;
      put '"';
    done;
    do /if exists(TYPE);
      set $$attribute trim(TYPE);
      put ' kind="';
      putstream attribute;
      put '"';
    done;
    do /if exists(VALUE);
      set $$attribute trim(VALUE);
      put ' value="';
      putstream attribute;
      put '"';
    done;
    do /if exists(MISSING);
      set $$attribute trim(MISSING);
      put ' missing="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@graphid);
      set $$attribute trim(@graphid);
      put ' graphid="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Width);
      set $$attribute trim(@Width);
      put ' Width="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Height);
      set $$attribute trim(@Height);
      put ' Height="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@RotateX);
      set $$attribute trim(@RotateX);
      put ' RotateX="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@RotateY);
      set $$attribute trim(@RotateY);
      put ' RotateY="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@RotateZ);
      set $$attribute trim(@RotateZ);
      put ' RotateZ="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@View2D);
      set $$attribute trim(@View2D);
      put ' View2D="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@V3UTilt);
      set $$attribute trim(@V3UTilt);
      put ' V3UTilt="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@V3URotate);
      set $$attribute trim(@V3URotate);
      put ' V3URotate="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@DrillDownEnabled);
      set $$attribute trim(@DrillDownEnabled);
      put ' DrillDownEnabled="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@DrillDownMode);
      set $$attribute trim(@DrillDownMode);
      put ' DrillDownMode="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@StyleSchemeID);
      set $$attribute trim(@StyleSchemeID);
      put ' StyleSchemeID="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@textvalue);
      set $$attribute trim(@textvalue);
      put ' textvalue="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Orientation);
      set $$attribute trim(@Orientation);
      put ' Orientation="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Format);
      set $$attribute trim(@Format);
      put ' Format="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Encoding);
      set $$attribute trim(@Encoding);
      put ' Encoding="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@DataID);
      set $$attribute trim(@DataID);
      put ' DataID="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@VariableID);
      set $$attribute trim(@VariableID);
      put ' VariableID="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Statistic);
      set $$attribute trim(@Statistic);
      put ' Statistic="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@SortOrder);
      set $$attribute trim(@SortOrder);
      put ' SortOrder="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Collation);
      set $$attribute trim(@Collation);
      put ' Collation="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@format);
      set $$attribute trim(@format);
      put ' format="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Formatted);
      set $$attribute trim(@Formatted);
      put ' Formatted="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@MissingEnabled);
      set $$attribute trim(@MissingEnabled);
      put ' MissingEnabled="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@OtherEnabled);
      set $$attribute trim(@OtherEnabled);
      put ' OtherEnabled="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@OtherType);
      set $$attribute trim(@OtherType);
      put ' OtherType="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@OtherValue);
      set $$attribute trim(@OtherValue);
      put ' OtherValue="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@otherlabel);
      set $$attribute trim(@otherlabel);
      put ' otherlabel="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@NumberOfLevels);
      set $$attribute trim(@NumberOfLevels);
      put ' NumberOfLevels="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@BoxChartType);
      set $$attribute trim(@BoxChartType);
      put ' BoxChartType="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@HighLowType);
      set $$attribute trim(@HighLowType);
      put ' HighLowType="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@BoxStyle);
      set $$attribute trim(@BoxStyle);
      put ' BoxStyle="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@BoxCapStyle);
      set $$attribute trim(@BoxCapStyle);
      put ' BoxCapStyle="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@BoxWidth);
      set $$attribute trim(@BoxWidth);
      put ' BoxWidth="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@NumberOfStandardDeviations);
      set $$attribute trim(@NumberOfStandardDeviations);
      put ' NumberOfStandardDeviations="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@BoundaryPercentile);
      set $$attribute trim(@BoundaryPercentile);
      put ' BoundaryPercentile="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@StandardErrorOfMean);
      set $$attribute trim(@StandardErrorOfMean);
      put ' StandardErrorOfMean="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@PooledVariances);
      set $$attribute trim(@PooledVariances);
      put ' PooledVariances="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@SurfaceStyle);
      set $$attribute trim(@SurfaceStyle);
      put ' SurfaceStyle="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@GridStyle);
      set $$attribute trim(@GridStyle);
      put ' GridStyle="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@SurfaceContourStyle);
      set $$attribute trim(@SurfaceContourStyle);
      put ' SurfaceContourStyle="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@FillUnderSurface);
      set $$attribute trim(@FillUnderSurface);
      put ' FillUnderSurface="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@TopColor);
      set $$attribute trim(@TopColor);
      put ' TopColor="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@BottomColor);
      set $$attribute trim(@BottomColor);
      put ' BottomColor="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@ContourStyle);
      set $$attribute trim(@ContourStyle);
      put ' ContourStyle="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@TileLayout);
      set $$attribute trim(@TileLayout);
      put ' TileLayout="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@DetailLevel);
      set $$attribute trim(@DetailLevel);
      put ' DetailLevel="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@LabelLevel);
      set $$attribute trim(@LabelLevel);
      put ' LabelLevel="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@MissingColor);
      set $$attribute trim(@MissingColor);
      put ' MissingColor="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Baseline);
      set $$attribute trim(@Baseline);
      put ' Baseline="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@IsSymmetric);
      set $$attribute trim(@IsSymmetric);
      put ' IsSymmetric="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Minlegendvalue);
      set $$attribute trim(@Minlegendvalue);
      put ' Minlegendvalue="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Maxlegendvalue);
      set $$attribute trim(@Maxlegendvalue);
      put ' Maxlegendvalue="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Colortype);
      set $$attribute trim(@Colortype);
      put ' Colortype="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@NormalizedValue);
      set $$attribute trim(@NormalizedValue);
      put ' NormalizedValue="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@RampColor);
      set $$attribute trim(@RampColor);
      put ' RampColor="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@FitStyle);
      set $$attribute trim(@FitStyle);
      put ' FitStyle="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@ChartDataID);
      set $$attribute trim(@ChartDataID);
      put ' ChartDataID="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@StyleBy);
      set $$attribute trim(@StyleBy);
      put ' StyleBy="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Empty);
      set $$attribute trim(@Empty);
      put ' Empty="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@WallVisible);
      set $$attribute trim(@WallVisible);
      put ' WallVisible="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@FillType);
      set $$attribute trim(@FillType);
      put ' FillType="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@FillColor);
      set $$attribute trim(@FillColor);
      put ' FillColor="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@FillFile);
      set $$attribute trim(@FillFile);
      put ' FillFile="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@LineVisible);
      set $$attribute trim(@LineVisible);
      put ' LineVisible="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@LineColor);
      set $$attribute trim(@LineColor);
      put ' LineColor="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@LineStyle);
      set $$attribute trim(@LineStyle);
      put ' LineStyle="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@LineThickness);
      set $$attribute trim(@LineThickness);
      put ' LineThickness="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Role);
      set $$attribute trim(@Role);
      put ' Role="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@AxisLength);
      set $$attribute trim(@AxisLength);
      put ' AxisLength="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Visible);
      set $$attribute trim(@Visible);
      put ' Visible="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@BracketGroupValues);
      set $$attribute trim(@BracketGroupValues);
      put ' BracketGroupValues="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@GroupSpacing);
      set $$attribute trim(@GroupSpacing);
      put ' GroupSpacing="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@AxisPosition);
      set $$attribute trim(@AxisPosition);
      put ' AxisPosition="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@AxisScale);
      set $$attribute trim(@AxisScale);
      put ' AxisScale="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@LogarithmicBase);
      set $$attribute trim(@LogarithmicBase);
      put ' LogarithmicBase="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@LogarithmicPowerVisible);
      set $$attribute trim(@LogarithmicPowerVisible);
      put ' LogarithmicPowerVisible="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@TicksBeginAtZero);
      set $$attribute trim(@TicksBeginAtZero);
      put ' TicksBeginAtZero="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Minimum);
      set $$attribute trim(@Minimum);
      put ' Minimum="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Maximum);
      set $$attribute trim(@Maximum);
      put ' Maximum="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@MajorTickCount);
      set $$attribute trim(@MajorTickCount);
      put ' MajorTickCount="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@MinorTickCount);
      set $$attribute trim(@MinorTickCount);
      put ' MinorTickCount="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@ReverseAxis);
      set $$attribute trim(@ReverseAxis);
      put ' ReverseAxis="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@GridPosition);
      set $$attribute trim(@GridPosition);
      put ' GridPosition="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@BaseLineValue);
      set $$attribute trim(@BaseLineValue);
      put ' BaseLineValue="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@StartOffset);
      set $$attribute trim(@StartOffset);
      put ' StartOffset="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@EndOffset);
      set $$attribute trim(@EndOffset);
      put ' EndOffset="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Position);
      set $$attribute trim(@Position);
      put ' Position="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@TitlePosition);
      set $$attribute trim(@TitlePosition);
      put ' TitlePosition="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@LayoutOrder);
      set $$attribute trim(@LayoutOrder);
      put ' LayoutOrder="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Outside);
      set $$attribute trim(@Outside);
      put ' Outside="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Border);
      set $$attribute trim(@Border);
      put ' Border="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@BorderColor);
      set $$attribute trim(@BorderColor);
      put ' BorderColor="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@BorderShadowColor);
      set $$attribute trim(@BorderShadowColor);
      put ' BorderShadowColor="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Across);
      set $$attribute trim(@Across);
      put ' Across="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Down);
      set $$attribute trim(@Down);
      put ' Down="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@ChartID);
      set $$attribute trim(@ChartID);
      put ' ChartID="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@FillVisible);
      set $$attribute trim(@FillVisible);
      put ' FillVisible="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@entryindex);
      set $$attribute trim(@entryindex);
      put ' entryindex="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Index);
      set $$attribute trim(@Index);
      put ' Index="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@TextVisible);
      set $$attribute trim(@TextVisible);
      put ' TextVisible="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@TextColor);
      set $$attribute trim(@TextColor);
      put ' TextColor="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@TextValue);
      set $$attribute trim(@TextValue);
      put ' TextValue="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@TextSize);
      set $$attribute trim(@TextSize);
      put ' TextSize="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@FontWeight);
      set $$attribute trim(@FontWeight);
      put ' FontWeight="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@FontStyle);
      set $$attribute trim(@FontStyle);
      put ' FontStyle="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@TextDecoration);
      set $$attribute trim(@TextDecoration);
      put ' TextDecoration="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@TextBaselineAngle);
      set $$attribute trim(@TextBaselineAngle);
      put ' TextBaselineAngle="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@TextCharacterAngle);
      set $$attribute trim(@TextCharacterAngle);
      put ' TextCharacterAngle="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@TextHorizontalAlignment);
      set $$attribute trim(@TextHorizontalAlignment);
      put ' TextHorizontalAlignment="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@TextFont);
      set $$attribute trim(@TextFont);
      put ' TextFont="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@DataValue);
      set $$attribute trim(@DataValue);
      put ' DataValue="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@value);
      set $$attribute trim(@value);
      put ' value="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@ColorBy);
      set $$attribute trim(@ColorBy);
      put ' ColorBy="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Color);
      set $$attribute trim(@Color);
      put ' Color="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@AltColor);
      set $$attribute trim(@AltColor);
      put ' AltColor="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@FillPattern);
      set $$attribute trim(@FillPattern);
      put ' FillPattern="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@MarkerSymbol);
      set $$attribute trim(@MarkerSymbol);
      put ' MarkerSymbol="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@MarkerVisible);
      set $$attribute trim(@MarkerVisible);
      put ' MarkerVisible="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@MarkerColor);
      set $$attribute trim(@MarkerColor);
      put ' MarkerColor="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@MarkerSize);
      set $$attribute trim(@MarkerSize);
      put ' MarkerSize="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@BackImageFitStyle);
      set $$attribute trim(@BackImageFitStyle);
      put ' BackImageFitStyle="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@ShowBaseline);
      set $$attribute trim(@ShowBaseline);
      put ' ShowBaseline="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@BarShape);
      set $$attribute trim(@BarShape);
      put ' BarShape="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@IncludeZeroHeightBars);
      set $$attribute trim(@IncludeZeroHeightBars);
      put ' IncludeZeroHeightBars="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@CalculatePercentageByGroup);
      set $$attribute trim(@CalculatePercentageByGroup);
      put ' CalculatePercentageByGroup="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@BarWidth);
      set $$attribute trim(@BarWidth);
      put ' BarWidth="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@BarSpace);
      set $$attribute trim(@BarSpace);
      put ' BarSpace="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@ErrorBarShape);
      set $$attribute trim(@ErrorBarShape);
      put ' ErrorBarShape="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@ErrorBarConfidenceLimits);
      set $$attribute trim(@ErrorBarConfidenceLimits);
      put ' ErrorBarConfidenceLimits="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@LabelStatistic);
      set $$attribute trim(@LabelStatistic);
      put ' LabelStatistic="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@LabelPosition);
      set $$attribute trim(@LabelPosition);
      put ' LabelPosition="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@GroupHeading);
      set $$attribute trim(@GroupHeading);
      put ' GroupHeading="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@groupLabelPosition);
      set $$attribute trim(@groupLabelPosition);
      put ' groupLabelPosition="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@JapaneseStyle);
      set $$attribute trim(@JapaneseStyle);
      put ' JapaneseStyle="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Direction);
      set $$attribute trim(@Direction);
      put ' Direction="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@SliceLabelPosition);
      set $$attribute trim(@SliceLabelPosition);
      put ' SliceLabelPosition="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@PercentLabelPosition);
      set $$attribute trim(@PercentLabelPosition);
      put ' PercentLabelPosition="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@StartAngle);
      set $$attribute trim(@StartAngle);
      put ' StartAngle="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@MatchColor);
      set $$attribute trim(@MatchColor);
      put ' MatchColor="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@OtherColor);
      set $$attribute trim(@OtherColor);
      put ' OtherColor="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@HoleSize);
      set $$attribute trim(@HoleSize);
      put ' HoleSize="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@PieSize);
      set $$attribute trim(@PieSize);
      put ' PieSize="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@DetailSlice);
      set $$attribute trim(@DetailSlice);
      put ' DetailSlice="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@DetailValue);
      set $$attribute trim(@DetailValue);
      put ' DetailValue="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@DetailPercent);
      set $$attribute trim(@DetailPercent);
      put ' DetailPercent="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@DetailThreshold);
      set $$attribute trim(@DetailThreshold);
      put ' DetailThreshold="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@DetailRadius);
      set $$attribute trim(@DetailRadius);
      put ' DetailRadius="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@ResponseAxis);
      set $$attribute trim(@ResponseAxis);
      put ' ResponseAxis="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@DisplayInBack);
      set $$attribute trim(@DisplayInBack);
      put ' DisplayInBack="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@BreaksVisible);
      set $$attribute trim(@BreaksVisible);
      put ' BreaksVisible="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@BubbleSize);
      set $$attribute trim(@BubbleSize);
      put ' BubbleSize="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@ExcludeData);
      set $$attribute trim(@ExcludeData);
      put ' ExcludeData="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@numValue);
      set $$attribute trim(@numValue);
      put ' numValue="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Fill);
      set $$attribute trim(@Fill);
      put ' Fill="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@StepPlacement);
      set $$attribute trim(@StepPlacement);
      put ' StepPlacement="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Join);
      set $$attribute trim(@Join);
      put ' Join="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@RegressionType);
      set $$attribute trim(@RegressionType);
      put ' RegressionType="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Intercept);
      set $$attribute trim(@Intercept);
      put ' Intercept="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@ConfidenceType);
      set $$attribute trim(@ConfidenceType);
      put ' ConfidenceType="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@ConfidenceLevel);
      set $$attribute trim(@ConfidenceLevel);
      put ' ConfidenceLevel="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Equation);
      set $$attribute trim(@Equation);
      put ' Equation="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Parametric);
      set $$attribute trim(@Parametric);
      put ' Parametric="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Sort);
      set $$attribute trim(@Sort);
      put ' Sort="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Percentage);
      set $$attribute trim(@Percentage);
      put ' Percentage="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Degree);
      set $$attribute trim(@Degree);
      put ' Degree="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Needle);
      set $$attribute trim(@Needle);
      put ' Needle="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@StarType);
      set $$attribute trim(@StarType);
      put ' StarType="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@SpokeScale);
      set $$attribute trim(@SpokeScale);
      put ' SpokeScale="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@CellSpacing);
      set $$attribute trim(@CellSpacing);
      put ' CellSpacing="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Spider);
      set $$attribute trim(@Spider);
      put ' Spider="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@NoZero);
      set $$attribute trim(@NoZero);
      put ' NoZero="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@CircularGraphType);
      set $$attribute trim(@CircularGraphType);
      put ' CircularGraphType="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@SectorType);
      set $$attribute trim(@SectorType);
      put ' SectorType="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@SectorWidth);
      set $$attribute trim(@SectorWidth);
      put ' SectorWidth="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@NumberOfRows);
      set $$attribute trim(@NumberOfRows);
      put ' NumberOfRows="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@NumberOfColumns);
      set $$attribute trim(@NumberOfColumns);
      put ' NumberOfColumns="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@TextMode);
      set $$attribute trim(@TextMode);
      put ' TextMode="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@StarLegend);
      set $$attribute trim(@StarLegend);
      put ' StarLegend="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@TileIndex);
      set $$attribute trim(@TileIndex);
      put ' TileIndex="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@CircleRadius);
      set $$attribute trim(@CircleRadius);
      put ' CircleRadius="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@KPIType);
      set $$attribute trim(@KPIType);
      put ' KPIType="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@TargetValue);
      set $$attribute trim(@TargetValue);
      put ' TargetValue="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@ActualValue);
      set $$attribute trim(@ActualValue);
      put ' ActualValue="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@orientation);
      set $$attribute trim(@orientation);
      put ' orientation="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@RenderType);
      set $$attribute trim(@RenderType);
      put ' RenderType="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@BoundaryInHigherSegment);
      set $$attribute trim(@BoundaryInHigherSegment);
      put ' BoundaryInHigherSegment="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@ActualLabel);
      set $$attribute trim(@ActualLabel);
      put ' ActualLabel="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@TextAlign);
      set $$attribute trim(@TextAlign);
      put ' TextAlign="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@When);
      set $$attribute trim(@When);
      put ' When="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Xsys);
      set $$attribute trim(@Xsys);
      put ' Xsys="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Ysys);
      set $$attribute trim(@Ysys);
      put ' Ysys="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Zsys);
      set $$attribute trim(@Zsys);
      put ' Zsys="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Hsys);
      set $$attribute trim(@Hsys);
      put ' Hsys="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@X);
      set $$attribute trim(@X);
      put ' X="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Y);
      set $$attribute trim(@Y);
      put ' Y="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Xc);
      set $$attribute trim(@Xc);
      put ' Xc="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Yc);
      set $$attribute trim(@Yc);
      put ' Yc="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Z);
      set $$attribute trim(@Z);
      put ' Z="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Group);
      set $$attribute trim(@Group);
      put ' Group="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Category);
      set $$attribute trim(@Category);
      put ' Category="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Subgroup);
      set $$attribute trim(@Subgroup);
      put ' Subgroup="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@BaselineAngle);
      set $$attribute trim(@BaselineAngle);
      put ' BaselineAngle="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@BarLineStyle);
      set $$attribute trim(@BarLineStyle);
      put ' BarLineStyle="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@PieLineStyle);
      set $$attribute trim(@PieLineStyle);
      put ' PieLineStyle="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@ArrowheadSize);
      set $$attribute trim(@ArrowheadSize);
      put ' ArrowheadSize="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Line);
      set $$attribute trim(@Line);
      put ' Line="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Rotate);
      set $$attribute trim(@Rotate);
      put ' Rotate="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@LineSize);
      set $$attribute trim(@LineSize);
      put ' LineSize="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Radius);
      set $$attribute trim(@Radius);
      put ' Radius="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@RadiusMultiplier);
      set $$attribute trim(@RadiusMultiplier);
      put ' RadiusMultiplier="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Size);
      set $$attribute trim(@Size);
      put ' Size="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@MarkerShape);
      set $$attribute trim(@MarkerShape);
      put ' MarkerShape="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Text);
      set $$attribute trim(@Text);
      put ' Text="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Pattern);
      set $$attribute trim(@Pattern);
      put ' Pattern="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Style);
      set $$attribute trim(@Style);
      put ' Style="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Cborder);
      set $$attribute trim(@Cborder);
      put ' Cborder="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Cbox);
      set $$attribute trim(@Cbox);
      put ' Cbox="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@Html);
      set $$attribute trim(@Html);
      put ' Html="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@ImagePath);
      set $$attribute trim(@ImagePath);
      put ' ImagePath="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@AnnotationElement);
      set $$attribute trim(@AnnotationElement);
      put ' AnnotationElement="';
      putstream attribute;
      put '"';
    done;
    do /if exists(@AnnoID);
      set $$attribute trim(@AnnoID);
      put ' AnnoID="';
      putstream attribute;
      put '"';
    done;
  END;

  /* The XML declaration begins a description written to a file of its own,
     never one written inside a document. */
  DEFINE EVENT GraphRADIdedud;
    start:
      put '<?xml version="1.0" encoding="UTF-8"?>' NL /if ^exists($in_document);
      put '<GraphRADIdedud';
      trigger attributes start;
      trigger attributes finish;
      put '>' NL;
    finish:
      put '</GraphRADIdedud>' NL;
  END;

  DEFINE EVENT GraphData;
    start:
      put '<GraphData';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</GraphData>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT IQGraphData;
    start:
      put '<IQGraphData';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</IQGraphData>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT EnterpriseData;
    start:
      put '<EnterpriseData';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</EnterpriseData>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT EmbeddedData;
    start:
      put '<EmbeddedData';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</EmbeddedData>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Variables;
    start:
      put '<Variables';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Variables>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT ValuesList;
    start:
      put '<ValuesList';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</ValuesList>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT DataModelValues;
    start:
      put '<DataModelValues';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</DataModelValues>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT ChartDataList;
    start:
      put '<ChartDataList';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</ChartDataList>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Roles;
    start:
      put '<Roles';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Roles>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT MidpointValues;
    start:
      put '<MidpointValues';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</MidpointValues>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Ranges;
    start:
      put '<Ranges';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Ranges>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT GraphView;
    start:
      put '<GraphView';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</GraphView>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT GraphSection;
    start:
      put '<GraphSection';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</GraphSection>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT GraphBody;
    start:
      put '<GraphBody';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</GraphBody>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT GraphTitles;
    start:
      put '<GraphTitles';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</GraphTitles>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT ChartAreas;
    start:
      put '<ChartAreas';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</ChartAreas>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Walls;
    start:
      put '<Walls';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Walls>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Charts;
    start:
      put '<Charts';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Charts>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT AnnotationAssociations;
    start:
      put '<AnnotationAssociations';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</AnnotationAssociations>' NL /if ^exists(EMPTY);
  END;

  /* A piece of the description that a client control receives: what the
     piece's elements write is gathered in a memory stream and written at
     its finish as the value of the parameter GraphXMLParamN, its markup
     characters switched to references by the character map. */
  DEFINE EVENT GraphXMLParam;
    start:
      set $param_number trim(REF_ID);
      delstream param;
      open param;
    finish:
      close;
      set $param_text $$param;
      put '<param name="GraphXMLParam' $param_number '" value="' $param_text '">' NL;
      delstream param;
      unset $param_text;
  END;

  DEFINE EVENT Graph;
    start:
      put '<Graph';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Graph>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Variable;
    start:
      put '<Variable';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Variable>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT DataModelValue;
    start:
      put '<DataModelValue';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</DataModelValue>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT ChartData;
    start:
      put '<ChartData';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</ChartData>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Role;
    start:
      put '<Role';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Role>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Categorization;
    start:
      put '<Categorization';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Categorization>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT DataValue;
    start:
      put '<DataValue';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</DataValue>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT GraphTitle;
    start:
      put '<GraphTitle';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</GraphTitle>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT ChartArea;
    start:
      put '<ChartArea';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</ChartArea>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Wall;
    start:
      put '<Wall';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Wall>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT ChartBorderLine;
    start:
      put '<ChartBorderLine';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</ChartBorderLine>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Background;
    start:
      put '<Background';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Background>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT MapWKB;
    start:
      put '<MapWKB';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</MapWKB>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT GraphAxes;
    start:
      put '<GraphAxes';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</GraphAxes>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT GraphAxis;
    start:
      put '<GraphAxis';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</GraphAxis>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT GraphTickList;
    start:
      put '<GraphTickList';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</GraphTickList>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT GraphTickValue;
    start:
      put '<GraphTickValue';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</GraphTickValue>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Grid;
    start:
      put '<Grid';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Grid>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT AxisReferenceLines;
    start:
      put '<AxisReferenceLines';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</AxisReferenceLines>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT AxisReference;
    start:
      put '<AxisReference';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</AxisReference>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT LineAppearance;
    start:
      put '<LineAppearance';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</LineAppearance>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT MajorTick;
    start:
      put '<MajorTick';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</MajorTick>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT MinorTick;
    start:
      put '<MinorTick';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</MinorTick>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT GraphLabel;
    start:
      put '<GraphLabel';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</GraphLabel>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT GraphGroupLabel;
    start:
      put '<GraphGroupLabel';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</GraphGroupLabel>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT AxisValues;
    start:
      put '<AxisValues';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</AxisValues>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT GroupAxisValues;
    start:
      put '<GroupAxisValues';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</GroupAxisValues>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT TickValues;
    start:
      put '<TickValues';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</TickValues>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT GroupTickValues;
    start:
      put '<GroupTickValues';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</GroupTickValues>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Value;
    start:
      put '<Value';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Value>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT GroupValue;
    start:
      put '<GroupValue';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</GroupValue>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Legends;
    start:
      put '<Legends';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Legends>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Legend;
    start:
      put '<Legend';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Legend>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT LegendTitle;
    start:
      put '<LegendTitle';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</LegendTitle>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT EntryLabels;
    start:
      put '<EntryLabels';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</EntryLabels>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT GraphLabels;
    start:
      put '<GraphLabels';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</GraphLabels>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT ChartAssociations;
    start:
      put '<ChartAssociations';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</ChartAssociations>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Entrys;
    start:
      put '<Entrys';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Entrys>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT LegendEntry;
    start:
      put '<LegendEntry';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</LegendEntry>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT GraphText;
    start:
      put '<GraphText';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</GraphText>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT StyleScheme;
    start:
      put '<StyleScheme';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</StyleScheme>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT GraphScheme;
    start:
      put '<GraphScheme';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</GraphScheme>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT DataStyleFill;
    start:
      put '<DataStyleFill';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</DataStyleFill>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT DataStyle;
    start:
      put '<DataStyle';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</DataStyle>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT DataStyleColorAttributes;
    start:
      put '<DataStyleColorAttributes';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</DataStyleColorAttributes>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT DataStyleFillAttributes;
    start:
      put '<DataStyleFillAttributes';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</DataStyleFillAttributes>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT DataStyleMarkerAttributes;
    start:
      put '<DataStyleMarkerAttributes';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</DataStyleMarkerAttributes>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT DataStyleLineAttributes;
    start:
      put '<DataStyleLineAttributes';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</DataStyleLineAttributes>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT DataFillAttributes;
    start:
      put '<DataFillAttributes';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</DataFillAttributes>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT DataMarkerAttributes;
    start:
      put '<DataMarkerAttributes';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</DataMarkerAttributes>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT DataLineAttributes;
    start:
      put '<DataLineAttributes';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</DataLineAttributes>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT DataLabelAttributes;
    start:
      put '<DataLabelAttributes';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</DataLabelAttributes>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT DataColorRamp;
    start:
      put '<DataColorRamp';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</DataColorRamp>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT DataThreeColorRamp;
    start:
      put '<DataThreeColorRamp';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</DataThreeColorRamp>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT BackFillScheme;
    start:
      put '<BackFillScheme';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</BackFillScheme>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT AxisLineScheme;
    start:
      put '<AxisLineScheme';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</AxisLineScheme>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT GridLineScheme;
    start:
      put '<GridLineScheme';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</GridLineScheme>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT ReferenceLineScheme;
    start:
      put '<ReferenceLineScheme';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</ReferenceLineScheme>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT OutlineScheme;
    start:
      put '<OutlineScheme';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</OutlineScheme>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT BorderLineScheme;
    start:
      put '<BorderLineScheme';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</BorderLineScheme>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT TitleTextScheme;
    start:
      put '<TitleTextScheme';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</TitleTextScheme>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT FootnoteTextScheme;
    start:
      put '<FootnoteTextScheme';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</FootnoteTextScheme>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT LabelTextScheme;
    start:
      put '<LabelTextScheme';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</LabelTextScheme>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT ValueTextScheme;
    start:
      put '<ValueTextScheme';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</ValueTextScheme>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT DataTextScheme;
    start:
      put '<DataTextScheme';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</DataTextScheme>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT WallFillScheme;
    start:
      put '<WallFillScheme';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</WallFillScheme>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT FloorFillScheme;
    start:
      put '<FloorFillScheme';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</FloorFillScheme>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT LegendFillScheme;
    start:
      put '<LegendFillScheme';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</LegendFillScheme>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT DropShadowScheme;
    start:
      put '<DropShadowScheme';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</DropShadowScheme>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Bar;
    start:
      put '<Bar';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Bar>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Histogram;
    start:
      put '<Histogram';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Histogram>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Pie;
    start:
      put '<Pie';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Pie>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Plot;
    start:
      put '<Plot';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Plot>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT ErrorBarFill;
    start:
      put '<ErrorBarFill';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</ErrorBarFill>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Outline;
    start:
      put '<Outline';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Outline>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT DonutLabel;
    start:
      put '<DonutLabel';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</DonutLabel>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Detail;
    start:
      put '<Detail';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Detail>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT ExplodeValues;
    start:
      put '<ExplodeValues';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</ExplodeValues>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT InvisibleValues;
    start:
      put '<InvisibleValues';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</InvisibleValues>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Interpolations;
    start:
      put '<Interpolations';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Interpolations>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Interpolation;
    start:
      put '<Interpolation';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Interpolation>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Area;
    start:
      put '<Area';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Area>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT DataMarker;
    start:
      put '<DataMarker';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</DataMarker>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Needle;
    start:
      put '<Needle';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Needle>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT BoxPlot;
    start:
      put '<BoxPlot';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</BoxPlot>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT HighLoPlot;
    start:
      put '<HighLoPlot';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</HighLoPlot>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT JoinLine;
    start:
      put '<JoinLine';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</JoinLine>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT OutlierSymbol;
    start:
      put '<OutlierSymbol';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</OutlierSymbol>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT AreaBar;
    start:
      put '<AreaBar';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</AreaBar>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Surface;
    start:
      put '<Surface';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Surface>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Contour;
    start:
      put '<Contour';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Contour>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Levels;
    start:
      put '<Levels';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Levels>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Level;
    put '<Level>' VALUE '</Level>' NL;
  END;

  DEFINE EVENT Tile;
    start:
      put '<Tile';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Tile>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT ColorRamps;
    start:
      put '<ColorRamps';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</ColorRamps>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT ColorRamp;
    start:
      put '<ColorRamp';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</ColorRamp>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT MapChart;
    start:
      put '<MapChart';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</MapChart>' NL /if ^exists(EMPTY);
  END;

  /* A map's fill comes without a finish: the element is written whole. */
  DEFINE EVENT DataFill;
    start:
      put '<DataFill';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL;
  END;

  DEFINE EVENT EmptyOutline;
    start:
      put '<EmptyOutline';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</EmptyOutline>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT NoDataFill;
    start:
      put '<NoDataFill';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</NoDataFill>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT MapBar;
    start:
      put '<MapBar';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</MapBar>' NL /if ^exists(EMPTY);
  END;
  DEFINE EVENT Radar;
    start:
      put '<Radar';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Radar>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT TileFills;
    start:
      put '<TileFills';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</TileFills>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT TileFill;
    start:
      put '<TileFill';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</TileFill>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT TopFill;
    start:
      put '<TopFill';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</TopFill>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT SideFill;
    start:
      put '<SideFill';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</SideFill>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT ReferenceCircles;
    start:
      put '<ReferenceCircles';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</ReferenceCircles>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT ReferenceCircle;
    start:
      put '<ReferenceCircle';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</ReferenceCircle>' NL /if ^exists(EMPTY);
  END;

  /* A circle's line is announced by a bare start and then written as an
     empty element with its attributes: only the empty element is written. */
  DEFINE EVENT CircleLine;
    start:
      do /if EMPTY;
        put '<CircleLine';
        trigger attributes start;
        trigger attributes finish;
        put '/>' NL;
      done;
  END;

  DEFINE EVENT KPI;
    start:
      put '<KPI';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</KPI>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT RangeValues;
    start:
      put '<RangeValues';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</RangeValues>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT ActiveColors;
    start:
      put '<ActiveColors';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</ActiveColors>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT RangeColors;
    start:
      put '<RangeColors';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</RangeColors>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT RangeValue;
    put '<RangeValue>' VALUE '</RangeValue>' NL;
  END;

  DEFINE EVENT ActiveColor;
    put '<ActiveColor>' VALUE '</ActiveColor>' NL;
  END;

  DEFINE EVENT RangeColor;
    put '<RangeColor>' VALUE '</RangeColor>' NL;
  END;

  /* A gauge's texts come without a finish: each is written whole. */
  DEFINE EVENT ValueText;
    start:
      put '<ValueText';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL;
  END;

  DEFINE EVENT actualLabelText;
    start:
      put '<actualLabelText';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL;
  END;

  DEFINE EVENT RangeText;
    start:
      put '<RangeText';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL;
  END;

  DEFINE EVENT TargetText;
    start:
      put '<TargetText';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL;
  END;

  DEFINE EVENT AnnotationAssociation;
    start:
      put '<AnnotationAssociation';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</AnnotationAssociation>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Annotations;
    start:
      put '<Annotations';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Annotations>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT AnnotationData;
    start:
      put '<AnnotationData';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</AnnotationData>' NL /if ^exists(EMPTY);
  END;

  DEFINE EVENT Polygons;
    start:
      put '<Polygons';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL /if EMPTY;
      put '>' NL /if ^exists(EMPTY);
    finish:
      put '</Polygons>' NL /if ^exists(EMPTY);
  END;

  /* An annotation element holds no other: it is written whole at its start, as the
     first point of a polygon list comes without a finish. */
  DEFINE EVENT AnnotationElement;
    start:
      put '<AnnotationElement';
      trigger attributes start;
      trigger attributes finish;
      put '/>' NL;
  END;

  /* The embedding element of a graph that a client control or applet
     draws (methods 2910 and 2911 of the document): an HTML object with its
     attributes, then its parameters, the description's pieces among them,
     inside the alignment and border containers. */
  DEFINE EVENT align_output;
    start:
      put '<div class="graph-output">' NL;
    finish:
      put '</div>' NL;
  END;

  /* The alignment of a graph whose options object asks for it centred. */
  DEFINE EVENT html3_center;
    start:
      put '<div class="graph-output" style="text-align: center">' NL;
    finish:
      put '</div>' NL;
  END;

  DEFINE EVENT graph_border;
    start:
      put '<div class="graph-border">' NL;
    finish:
      put '</div>' NL;
  END;

  DEFINE EVENT activex_graph;
    start:
      put '<object';
      put ' id="' REF_ID '"' /if exists(REF_ID);
    finish:
      put '</object>' NL;
  END;

  /* An applet's sizes come with its start and are written with its fixed
     attributes. */
  DEFINE EVENT java2_graph;
    start:
      put '<object type="application/x-java-applet"';
      put ' id="' REF_ID '"' /if exists(REF_ID);
      set $applet_width trim(COLWIDTH);
      set $applet_height trim(DEPTH);
    finish:
      put '</object>' NL;
  END;

  DEFINE EVENT graph_attribute;
    put ' ' lowcase(NAME) '="' VALUE '"';
  END;

  DEFINE EVENT graph_java2_attribute;
    put ' ' lowcase(NAME) '="' VALUE '"';
  END;

  DEFINE EVENT graph_fxd_attributes;
    put ' width="' trim(COLWIDTH) '"' /if exists(COLWIDTH);
    put ' height="' trim(DEPTH) '"' /if exists(DEPTH);
    put '>' NL;
  END;

  DEFINE EVENT graph_java2_fxd_attributes;
    put ' width="' $applet_width '"' /if exists($applet_width);
    put ' height="' $applet_height '"' /if exists($applet_height);
    put '>' NL;
  END;

  DEFINE EVENT graph_parameter;
    put '<param name="' NAME '" value="' VALUE '">' NL;
  END;

  /* The description parameter: the graph's label; a graph without an
     accessible description also shows it where the control cannot run. */
  DEFINE EVENT graph_description;
    put '<param name="description" value="' VALUE '">' NL;
  END;

  DEFINE EVENT activex_unsupported;
    put '<param name="description" value="' VALUE '">' NL;
    put '<p class="graph-unsupported">' VALUE '</p>' NL /if exists(VALUE);
  END;

  /* The accessible description: a document of kind "accessible" gathers
     the description's events, a sentence per chart and a table of the data
     rows, and writes them at "Generate" as one division. Variable names
     arrive rendered through the character map and are kept in streams,
     which are written as they are; every other text is mapped when put. */
  DEFINE EVENT definition;
    start:
      unset $acc_label;
      unset $acc_index;
      unset $acc_byline;
      unset $acc_phrase;
      unset $acc_overlay;
      unset $acc_in_row;
      unset $acc_no_table;
      delstream acc_text;
      delstream acc_head;
      delstream acc_rows;
      delstream acc_resp;
      delstream acc_cat;
      delstream acc_sub;
      delstream acc_more;
      set $acc_label trim(@label) /if exists(@label);
      set $acc_index trim(@index) /if exists(@index);
  END;

  DEFINE EVENT by_information;
    set $acc_byline trim(@bygroup);
  END;

  /* Ends the sentence of the chart described last: "Vertical bar chart of
     Sales (sum) by Region." */
  DEFINE EVENT acc_sentence;
    do /if exists($acc_phrase);
      eval $acc_capital upcase(substr($acc_phrase, 1, 1)) || substr($acc_phrase, 2);
      open acc_text;
      put '<p>';
      put 'Overlaid on it: ' /if exists($acc_overlay);
      put $acc_capital;
      do /if exists($$acc_resp);
        put ' of ';
        putstream acc_resp;
        do /if exists($$acc_cat);
          put ' by ';
          putstream acc_cat;
        done;
      else /if exists($$acc_cat);
        put ' of ';
        putstream acc_cat;
      done;
      do /if exists($$acc_sub);
        put ': ';
        putstream acc_sub;
      done;
      put '.</p>' NL;
      putstream acc_more;
      close;
    done;
    unset $acc_phrase;
    unset $acc_overlay;
    delstream acc_resp;
    delstream acc_cat;
    delstream acc_sub;
    delstream acc_more;
  END;

  DEFINE EVENT graph_type;
    trigger acc_sentence;
    set $acc_phrase 'graph';
    set $acc_phrase trim(@graphtype) /if exists(@graphtype);
    set $acc_phrase '3-D ' trim(@graphtype) /if cmp(@dimension, '3-D');
    set $acc_overlay 'yes' /if exists(@overlay);
  END;

  /* A plot of several interpolations: "... : line plot for A, regression
     plot for B." */
  DEFINE EVENT subplot_type;
    start:
      trigger acc_sentence;
      set $acc_phrase 'plot';
      set $acc_overlay 'yes' /if exists(@overlay);
  END;

  DEFINE EVENT subplot_table;
    open acc_sub;
    put ', ' /if exists($$acc_sub);
    put trim(@graphtype) /if exists(@graphtype);
    put ' for ' trim(@value) /if exists(@value);
    close;
  END;

  DEFINE EVENT primary_variables;
    trigger acc_variable;
  END;

  DEFINE EVENT other_variables;
    trigger acc_variable;
  END;

  /* A variable of the chart: a response or category joins the sentence,
     any other kind gets a sentence of its own; each variable that has a
     column of rows heads it. */
  DEFINE EVENT acc_variable;
    set $$acc_name @variable;
    set $$acc_name trim(@type) /if ^exists(@variable);
    do /if cmp(@type, 'response');
      open acc_resp;
      put ' and ' /if exists($$acc_resp);
      putstream acc_name;
      put ' (' trim(@statistic) ')' /if exists(@statistic);
      close;
    else /if cmp(@type, 'category');
      open acc_cat;
      put ' and ' /if exists($$acc_cat);
      putstream acc_name;
      close;
    else /if exists(@type);
      eval $acc_word upcase(substr(@type, 1, 1)) || substr(@type, 2);
      open acc_more;
      do /if exists(@variable);
        put '<p>' $acc_word ': ';
        putstream acc_name;
        put '.</p>' NL;
      else;
        put '<p>The ' trim(@type) ' is shown.</p>' NL;
      done;
      close;
    done;
    do /if cmp(@dup, 'true');
    else /if cmp(@statistic, 'mean');
    else;
      open acc_head;
      put '<th scope="col">';
      putstream acc_name;
      put ' (' trim(@statistic) ')' /if exists(@statistic);
      put '</th>';
      close;
    done;
  END;

  DEFINE EVENT end_description;
    trigger acc_sentence;
  END;

  DEFINE EVENT write_data;
    open acc_rows;
    do /if exists(@startrow);
      put '</tr>' NL /if exists($acc_in_row);
      put '<tr>';
      set $acc_in_row 'yes';
    done;
    put '<td>' strip(@value) '</td>';
    close;
  END;

  DEFINE EVENT end_data;
    open acc_rows;
    put '</tr>' NL /if exists($acc_in_row);
    close;
    unset $acc_in_row;
  END;

  DEFINE EVENT no_table;
    set $acc_no_table 'yes';
  END;

  DEFINE EVENT Generate;
    put '<div class="graph-description"';
    put ' id="' $acc_index '"' /if exists($acc_index);
    put '>' NL;
    put '<p class="graph-label">' $acc_label '</p>' NL /if exists($acc_label);
    put '<p class="graph-byline">' $acc_byline '</p>' NL /if exists($acc_byline);
    putstream acc_text;
    do /if exists($acc_no_table);
    else /if exists($$acc_rows);
      put '<table class="graph-data">' NL;
      do /if exists($$acc_head);
        put '<thead><tr>';
        putstream acc_head;
        put '</tr></thead>' NL;
      done;
      put '<tbody>' NL;
      putstream acc_rows;
      put '</tbody>' NL '</table>' NL;
    done;
    put '</div>' NL;
  END;
END;
