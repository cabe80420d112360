// The report's SVG: texts from users' files escaped into well-formed XML,
// numbers and axes, and the charts' geometry worked out by hand on tiny
// figures.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "output/correlation_colours.h"
#include "output/overview_report.h"
#include "output/report_charts.h"
#include "output/svg_writer.h"

namespace tabulome {
namespace {

constexpr const char* kFffd = "\xEF\xBF\xBD";

TEST(SvgWriter, TextIsEscapedAndWhatXmlCannotHoldIsReplaced) {
    const std::string r = kFffd;
    const struct {
        std::string text;
        std::string escaped;
    } cases[] = {
        {"a&b<c>\"d'e", "a&amp;b&lt;c&gt;&quot;d&#39;e"},
        {"</title><script>", "&lt;/title&gt;&lt;script&gt;"},
        {"Prot\xC3\xA9ine \xE2\x80\x94 \xF0\x9F\x98\x80", "Prot\xC3\xA9ine \xE2\x80\x94 \xF0\x9F\x98\x80"},
        {"tab\tline\n", "tab\tline\n"},
        {"\x01"
         "a\rb\x1F",
         r + "a" + r + "b" + r},
        {"caf\xE9.csv", "caf" + r + ".csv"},  // a Windows-1252 byte
        {"\xC0\xAF", r + r},                  // an overlong slash
        {"\xED\xA0\x80", r + r + r},          // a surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},  // beyond U+10FFFF
        {"end\xE2\x82", "end" + r + r},       // cut short
        {"\xEF\xBF\xBE\xEF\xBF\xBF", r + r},  // U+FFFE, U+FFFF
    };
    for (const auto& c : cases) EXPECT_EQ(xml_escaped(c.text), c.escaped) << c.text;
}

TEST(SvgWriter, NumbersAndTicks) {
    EXPECT_EQ(decimal_text(12.5, 2), "12.5");
    EXPECT_EQ(decimal_text(3.0, 2), "3");
    EXPECT_EQ(decimal_text(-0.001, 2), "0");
    EXPECT_EQ(decimal_text(115.8, 2), "115.8");
    EXPECT_EQ(significant_text(181.3162, 4), "181.3");
    EXPECT_EQ(significant_text(0.0042, 4), "0.0042");
    EXPECT_EQ(significant_text(1.5e7, 4), "1.5e+07");
    EXPECT_EQ(colour_text({10, 128, 246}), "#0a80f6");

    const struct {
        double low, high;
        std::vector<double> ticks;
    } cases[] = {
        {0, 8, {0, 2, 4, 6, 8}},
        {0, 287, {0, 100, 200, 300}},            // step 57.4 rounds up to 100
        {1.234, 3.4, {1, 1.5, 2, 2.5, 3, 3.5}},  // 0.43 rounds up to 0.5
        {-0.35, 0.35, {-0.4, -0.2, 0, 0.2, 0.4}},
        {5, 5, {4, 4.5, 5, 5.5, 6}},  // an empty range is widened
    };
    for (const auto& c : cases) {
        const std::vector<double> ticks = nice_ticks(c.low, c.high, 5);
        ASSERT_EQ(ticks.size(), c.ticks.size()) << c.low << " " << c.high;
        for (std::size_t i = 0; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i], c.ticks[i], 1e-12) << c.low;
    }
    const LinearScale upward{0, 8, 280, 56};
    EXPECT_DOUBLE_EQ(upward(3), 196);
}

// The first element that holds `hover` as its <title>, with its attributes.
std::string element_with(const std::string& svg, const std::string& hover) {
    const auto at = svg.find("<title>" + hover + "</title>");
    if (at == std::string::npos) return {};
    const auto start = svg.rfind('<', at - 1);
    return svg.substr(start, at - start);
}

SampleFigures sample(std::string name, std::int32_t group, std::size_t positive) {
    SampleFigures s;
    s.name = std::move(name);
    s.group = group;
    s.positive = positive;
    return s;
}

// A chart of the report's list, drawn from the figures.
std::string chart_svg(std::string_view name, const OverviewFigures& figures, const CurveCaptions& captions = {}) {
    for (const ReportChart& chart : report_charts())
        if (chart.name == name) return chart.svg(figures, captions);
    ADD_FAILURE() << "no chart " << name;
    return {};
}

TEST(OverviewCharts, TheReportDrawsEachChartOfItsListOnceInOrder) {
    OverviewFigures figures;
    figures.samples = {sample("A", 1, 3)};
    const std::string page = overview_report_html({}, figures);
    std::size_t after = 0;
    for (const ReportChart& chart : report_charts()) {
        const std::string svg = chart.svg(figures, {});
        const std::size_t at = page.find("<figure>\n" + svg + "</figure>\n", after);
        ASSERT_NE(at, std::string::npos) << chart.name;
        after = at + svg.size();
    }
    EXPECT_EQ(report_charts().size(), 4u);
}

TEST(OverviewCharts, BarsStandOnTheAxisInTheirGroupColours) {
    // Two samples: the plot spans x 72..948 and y 244 (0) up to 56 (8, the
    // top tick); each band is 438 wide with a fifth of it between bars. Three
    // entries give base 2: group 1 is (10, 10, 246), group 2 (10, 10, 10).
    OverviewFigures figures;
    figures.group_entries = 3;
    figures.samples = {sample("A<1>", 1, 3), sample("B", 2, 8)};
    const std::string svg = chart_svg("identifiers_chart", figures);
    EXPECT_EQ(element_with(svg, "A&lt;1&gt; (group 1): 3 identifiers &gt; 0"),
              "<rect x=\"115.8\" y=\"173.5\" width=\"350.4\" height=\"70.5\" fill=\"#0a0af6\">");
    EXPECT_EQ(element_with(svg, "B (group 2): 8 identifiers &gt; 0"),
              "<rect x=\"553.8\" y=\"56\" width=\"350.4\" height=\"188\" fill=\"#0a0a0a\">");
    // The group numbers under the centres of their bars, a tick between them.
    EXPECT_NE(svg.find("<text x=\"291\" y=\"261\" font-size=\"11\" text-anchor=\"middle\">1</text>"),
              std::string::npos);
    EXPECT_NE(svg.find("<text x=\"729\" y=\"261\" font-size=\"11\" text-anchor=\"middle\">2</text>"),
              std::string::npos);
    EXPECT_NE(svg.find("<line x1=\"510\" y1=\"244\" x2=\"510\" y2=\"249\""), std::string::npos);
}

TEST(OverviewCharts, ABoxSpansTheQuartiles) {
    // log10 values 1 to 3: ticks 1, 1.5, ..., 3, so 94 px per unit from y 244.
    OverviewFigures figures;
    figures.group_entries = 2;
    SampleFigures s = sample("S", 1, 9);
    s.median_positive = 100;
    s.log_box = BoxFigures{1, 1.5, 2, 2.5, 3, 2};
    figures.samples = {s};
    const std::string svg = chart_svg("values_chart", figures);
    const auto group = svg.find(
        "<g><title>S (group 1): median 100; log10: median 2, quartiles 1.5 to 2.5, whiskers 1 "
        "to 3; 2 outliers</title>");
    ASSERT_NE(group, std::string::npos) << svg;
    const std::string drawn = svg.substr(group, svg.find("</g>", group) - group);
    // Band 876, gap 175.2: the box from x 159.6, 700.8 wide; whisker at 510.
    EXPECT_NE(drawn.find("<line x1=\"510\" y1=\"244\" x2=\"510\" y2=\"56\""), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("<rect x=\"159.6\" y=\"103\" width=\"700.8\" height=\"94\""), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("<line x1=\"159.6\" y1=\"150\" x2=\"860.4\" y2=\"150\""), std::string::npos) << drawn;
}

TEST(OverviewCharts, CurvesMarkTheCurrentValueOrSayWhyTheyAreMissing) {
    OverviewFigures figures;
    figures.identifiers = 100;
    for (std::size_t p = 0; p <= 100; ++p) figures.threshold_curve.kept.push_back(100 - p);
    figures.threshold_curve.marked = 20;
    figures.replicate_curve.missing_reason = "no replicate groups";
    const std::string svg =
        chart_svg("curves_chart", figures, {"absolute threshold, x = 10", "replicate threshold, T = 10"});
    // x 72..936 for 0..100 %, y 264..84 for 0..100 columns: 20 % at 244.8, 80 columns at 120.
    EXPECT_EQ(element_with(svg, "absolute threshold now at 20 %: 80 columns kept"),
              "<circle cx=\"244.8\" cy=\"120\" r=\"4.5\" fill=\"#1f6fb4\">");
    EXPECT_NE(svg.find("<line x1=\"244.8\" y1=\"84\" x2=\"244.8\" y2=\"264\""), std::string::npos);
    EXPECT_NE(svg.find("replicate threshold, T = 10 \xE2\x80\x94 not drawn: no replicate groups"), std::string::npos);
    EXPECT_EQ(svg.find("<polyline"), svg.rfind("<polyline")) << "one curve only";

    // The same filter switched off: its curve stays, faint and thin, with no
    // mark of the value in its field.
    const std::string off = chart_svg("curves_chart", figures,
                                      {"absolute threshold, x = 10, filter off", "replicate threshold, T = 10", false});
    EXPECT_EQ(off.find("now at 20 %"), std::string::npos);
    EXPECT_EQ(off.find("<line x1=\"244.8\" y1=\"84\""), std::string::npos);
    EXPECT_NE(off.find("stroke=\"#b1cde5\" stroke-width=\"1.5\""), std::string::npos);
    EXPECT_EQ(off.find("#1f6fb4"), std::string::npos) << "nothing in the filter's full colour";
}

TEST(OverviewCharts, HeatMapCellsFollowTheOrderAndBinBeyondTheLimit) {
    EXPECT_EQ(heat_map_bin_size(150), 1u);
    EXPECT_EQ(heat_map_bin_size(151), 2u);
    EXPECT_EQ(heat_map_bin_size(4000), 40u);

    // The scale runs from the lowest r to 1 over five stops: with a floor of
    // 0.5 the stops lie at 0.5, 0.625, 0.75, 0.875 and 1.
    EXPECT_EQ(correlation_colour(1, 0.5), (Rgb{253, 231, 37}));
    EXPECT_EQ(correlation_colour(0.5, 0.5), (Rgb{68, 1, 84}));
    EXPECT_EQ(correlation_colour(0.75, 0.5), (Rgb{33, 145, 140}));
    EXPECT_EQ(correlation_colour(0.5625, 0.5), (Rgb{64, 42, 112}));  // halfway to the second stop, halves away from 0
    EXPECT_EQ(correlation_colour(0.2, 0.5), (Rgb{68, 1, 84})) << "below the floor: its end";
    EXPECT_EQ(correlation_colour(std::nan(""), 0.5), kNoCorrelation);
    CorrelationFigures scale;
    scale.r = {1, 0.5f, std::nanf(""), 0.9f};
    EXPECT_EQ(correlation_scale_floor(scale), 0.5);
    scale.r = {1, 0.995f, std::nanf("")};
    EXPECT_EQ(correlation_scale_floor(scale), 0.99) << "never a scale of a point";
    scale.r = {std::nanf("")};
    EXPECT_EQ(correlation_scale_floor(scale), 0.99);

    // B (group 1) comes before A (group 2); the map of two samples has its
    // smallest side, 280 px, from (110, 76).
    OverviewFigures figures;
    figures.group_entries = 3;
    figures.samples = {sample("A", 2, 5), sample("B", 1, 5)};
    figures.correlation.size = 2;
    figures.correlation.r = {1, 0.5f, 0.5f, std::nanf("")};
    figures.correlation.order = {1, 0};
    std::string svg = chart_svg("correlation_map", figures);
    EXPECT_EQ(element_with(svg, "B \xC3\x97 A: r = 0.5"),
              "<rect x=\"250\" y=\"76\" width=\"140\" height=\"140.3\" fill=\"#440154\">");
    EXPECT_EQ(element_with(svg, "B \xC3\x97 B: no r (fewer than 3 identifiers &gt; 0 in both, or no spread)"),
              "<rect x=\"110\" y=\"76\" width=\"140.3\" height=\"140.3\" fill=\"#c8c8c8\">");
    EXPECT_EQ(element_with(svg, "B (group 1), sample 1"),
              "<rect x=\"94\" y=\"76\" width=\"10\" height=\"140.3\" fill=\"#0a0af6\">");
    // The colour scale is one rectangle of one gradient, r = 1 (yellow) at
    // its top and the floor 0.5 (dark violet) at its bottom: strips of colour
    // left hairline seams between them.
    const auto gradient = svg.find("<linearGradient id=\"correlation-scale\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">");
    ASSERT_NE(gradient, std::string::npos) << svg;
    EXPECT_EQ(svg.find("<linearGradient", gradient + 1), std::string::npos);
    EXPECT_NE(svg.find("<stop offset=\"0\" stop-color=\"#fde725\"/>", gradient), std::string::npos);
    EXPECT_NE(svg.find("<stop offset=\"1\" stop-color=\"#440154\"/></linearGradient>", gradient), std::string::npos);
    EXPECT_NE(svg.find("fill=\"url(#correlation-scale)\"/>"), std::string::npos);

    // 152 samples on 600 px: pairs of neighbours share a cell, 76 × 76 cells. The
    // first pair lacks its r, so its cell averages the diagonal alone.
    const std::size_t n = 152;
    figures.samples.clear();
    figures.correlation.size = n;
    figures.correlation.order.clear();
    figures.correlation.r.assign(n * n, 0.5f);
    for (std::size_t i = 0; i < n; ++i) {
        figures.samples.push_back(sample("s" + std::to_string(i), 1, 5));
        figures.correlation.order.push_back(i);
        figures.correlation.r[i * n + i] = 1;
    }
    figures.correlation.r[1] = figures.correlation.r[n] = std::nanf("");
    svg = chart_svg("correlation_map", figures);
    EXPECT_NE(svg.find("<title>samples 1\xE2\x80\x93"
                       "2 \xC3\x97 1\xE2\x80\x93"
                       "2: mean r 1 of 2 pairs"),
              std::string::npos);
    EXPECT_NE(svg.find("<title>samples 1\xE2\x80\x93"
                       "2 \xC3\x97 3\xE2\x80\x93"
                       "4: mean r 0.5 of 4 pairs"),
              std::string::npos);
    // One group: a strip along each edge names the whole run.
    EXPECT_EQ(element_with(svg, "group 1: samples 1 to 152 (s0 to s151)"),
              "<rect x=\"94\" y=\"76\" width=\"10\" height=\"600\" fill=\"#0a0af6\">");
    std::size_t cells = 0;
    for (auto at = svg.find("pairs</title>"); at != std::string::npos; at = svg.find("pairs</title>", at + 1)) ++cells;
    EXPECT_EQ(cells, 76u * 76u);
}

}  // namespace
}  // namespace tabulome
