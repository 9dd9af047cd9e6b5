// Extrusions as STEP: each outline becomes a planar face at its lower
// height, swept up to its upper one; the solids go into an XCAF document
// with their colours and names, and the document is written as AP214.
//
// OpenCASCADE's STEP writer keeps its settings and work session in global
// state, so one file is made at a time, whichever thread asks.
#include "step.h"

#include <cmath>
#include <mutex>
#include <sstream>

#include <APIHeaderSection_MakeHeader.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_PrinterOStream.hxx>
#include <Quantity_ColorRGBA.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <STEPControl_Writer.hxx>
#include <Standard_Failure.hxx>
#include <StepData_Protocol.hxx>
#include <StepData_StepModel.hxx>
#include <StepData_StepWriter.hxx>
#include <TCollection_ExtendedString.hxx>
#include <TCollection_HAsciiString.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopoDS_Shape.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

namespace pinmorph::model3d {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Points closer than this are one point: OpenCASCADE refuses edges shorter
// than its confusion tolerance (1e-7).
constexpr double kMinEdge = 1e-6;

std::mutex& occt_lock() {
  static std::mutex m;
  return m;
}

// OpenCASCADE reports each transfer on standard output, which is the
// program's: its printers are taken away before anything is made.
void silence_occt() {
  static const bool silenced = [] {
    Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_PrinterOStream));
    return true;
  }();
  (void)silenced;
}

// The point halfway along the arc from `a` to `b` turning `sweep` degrees.
gp_Pnt arc_middle(parts::Point a, parts::Point b, double sweep, double z) {
  const double half = sweep * kPi / 360;
  const double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double chord = std::hypot(dx, dy);
  // The centre lies on the chord's perpendicular bisector, to the left for
  // a counter-clockwise arc.
  const double d = (chord / 2) / std::tan(half);
  const double cx = mx - dy / chord * d, cy = my + dx / chord * d;
  const double c = std::cos(half), s = std::sin(half);
  const double rx = a.x - cx, ry = a.y - cy;
  return {cx + rx * c - ry * s, cy + rx * s + ry * c, z};
}

// The solid of one prism; a null shape when its outline makes no face or
// it has no height.
TopoDS_Shape solid(const Prism& prism) {
  if (!(prism.z_high - prism.z_low >= kMinEdge)) return {};
  const std::vector<parts::Vertex>& v = prism.outline->vertices;
  BRepBuilderAPI_MakeWire wire;
  const double z = prism.z_low;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const parts::Point a = v[i].at, b = v[(i + 1) % v.size()].at;
    if (std::hypot(b.x - a.x, b.y - a.y) < kMinEdge) continue;
    const gp_Pnt pa(a.x, a.y, z), pb(b.x, b.y, z);
    const double sweep = v[i].curve;
    if (sweep != 0 && std::abs(sweep) < 360) {
      GC_MakeArcOfCircle arc(pa, arc_middle(a, b, sweep, z), pb);
      if (!arc.IsDone()) return {};
      wire.Add(BRepBuilderAPI_MakeEdge(arc.Value()).Edge());
    } else {
      wire.Add(BRepBuilderAPI_MakeEdge(pa, pb).Edge());
    }
    if (!wire.IsDone()) return {};
  }
  if (!wire.IsDone() || !wire.Wire().Closed()) return {};
  BRepBuilderAPI_MakeFace face(wire.Wire(), true);
  if (!face.IsDone()) return {};
  // The face is checked, not the solid: sweeping a valid planar face makes
  // a valid solid, and the face holds all that can go wrong (an outline
  // that crosses itself), at a fraction of the solid's checking time.
  if (!BRepCheck_Analyzer(face.Face()).IsValid()) return {};
  BRepPrimAPI_MakePrism sweep(face.Face(), gp_Vec(0, 0, prism.z_high - prism.z_low));
  if (!sweep.IsDone()) return {};
  return sweep.Shape();
}

Handle(TCollection_HAsciiString) ascii(const std::string& text) {
  return new TCollection_HAsciiString(text.c_str());
}

}  // namespace

Result<std::string> prism_step(const Prism& prism, std::string_view name) {
  std::lock_guard<std::mutex> guard(occt_lock());
  silence_occt();
  try {
    Handle(TDocStd_Document) doc;
    XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", doc);
    Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(doc->Main());
    Handle(XCAFDoc_ColorTool) colours = XCAFDoc_DocumentTool::ColorTool(doc->Main());
    const TopoDS_Shape shape = solid(prism);
    if (shape.IsNull()) {
      XCAFApp_Application::GetApplication()->Close(doc);
      return Error("the outline makes no solid (it crosses itself or has no area)");
    }
    const TDF_Label label = shapes->AddShape(shape, false);
    TDataStd_Name::Set(label, TCollection_ExtendedString(std::string(name).c_str()));
    const parts::Colour c = prism.colour;
    colours->SetColor(label,
                      Quantity_ColorRGBA(Quantity_Color(c.r / 255.0, c.g / 255.0, c.b / 255.0,
                                                        Quantity_TOC_sRGB),
                                         static_cast<float>(c.a / 255.0)),
                      XCAFDoc_ColorSurf);
    Interface_Static::SetCVal("write.step.schema", "AP214IS");
    Interface_Static::SetCVal("write.step.unit", "MM");
    Interface_Static::SetCVal("write.step.product.name", std::string(name).c_str());
    STEPCAFControl_Writer writer;
    writer.SetColorMode(true);
    writer.SetNameMode(true);
    if (!writer.Transfer(doc, STEPControl_AsIs)) {
      XCAFApp_Application::GetApplication()->Close(doc);
      return Error("the STEP writer refused the body");
    }
    Handle(StepData_StepModel) model = writer.ChangeWriter().Model();
    // A fixed header: the same bodies give the same bytes.
    APIHeaderSection_MakeHeader header(model);
    header.SetName(ascii(std::string(name)));
    header.SetTimeStamp(ascii("1970-01-01T00:00:00"));
    header.SetAuthorValue(1, ascii(""));
    header.SetOrganizationValue(1, ascii(""));
    header.SetPreprocessorVersion(ascii("tarnel-pinmorph"));
    header.SetOriginatingSystem(ascii("tarnel-pinmorph"));
    header.SetAuthorisation(ascii(""));
    header.Apply(model);
    StepData_StepWriter text(model);
    text.SendModel(Handle(StepData_Protocol)::DownCast(model->Protocol()));
    std::ostringstream out;
    text.Print(out);
    XCAFApp_Application::GetApplication()->Close(doc);
    return out.str();
  } catch (const Standard_Failure& e) {
    return Error(std::string("OpenCASCADE failed: ") + e.GetMessageString());
  }
}

}  // namespace pinmorph::model3d
