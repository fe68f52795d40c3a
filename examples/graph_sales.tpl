/* A graph template: a root with a bar chart, chart data with its roles, a
   legend with a legend value, an axis and a wall. Its statements use every
   value form of the graph definition language: flags with and without "=",
   integers, numbers (and the missing value), dimensions with their unit
   words, enumeration words, names, quoted texts, settings in parentheses,
   the question-mark keywords and keywords of two words. */
define graph sales;
  UserMode Dimension3D = OFF Annotation Editing = 1 DrillDown = YES;
  Appearance = 3 BackColor = 16777215 ForeColor = 0;
  Background = (File = "sky.png") WallBackground = (Style = ???????????????);
  ChartBorder = (Thickness = 2 Pixels) ChartBorderStyle = DropShadow;
  Caption = "Sales by region" ColorScheme = "Autumn" Font = "Arial";
  ChartHeight = 4.5 Inches ChartWidth = 12 Millimeter Points;
  PrinterHeight = Horizontal DataSelection = Extended Projection = Perspective;
  LightingX = 0.5 RotationY = .;
  define barchart Bars;
    BarWidth = 5 Pixels BarShape = Hexagon Orientation = Horizontal;
    BarFill = (Style = ???????????????) BarOutline = (Visible = ON);
    BarStyleThresholdValue = 1000 Histogram ErrorBarShape = T;
  end;
  define chartdata SalesData;
    define chartdatarole Region;
      Role = Category Variable = region SortOrder = Descending;
      Statistic = Cumulative Frequency Categorization = Discrete;
    end;
    define chartdatarole Revenue;
      Role = Response Variable = revenue Statistic = Sum EnableOthers = 0;
    end;
  end;
  define legend Legend1;
    AutoAlign = YES Position = NorthEast Margin = 4;
    Title = (Justification = Center) Border = EtchedIn;
    define LegendValue Total;
      Symbol ???? Text = (Format = ????) SymbolSize = 3 Points Fit = Wrap;
    end;
  end;
  define axis XAxis;
    Minumum = 0 Maximum = 100 MinorTIckAppearance = Crossed Grid = (Color = 7);
    Dates = ???? TimeDateFormat = ????? Label = (Angle = 45) Type = Logarithm;
    TickSpacing = 10 Percent ReverseAxis;
  end;
  define wall Back;
    just = c;
  end;
end;
