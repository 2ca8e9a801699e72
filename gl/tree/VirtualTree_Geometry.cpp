#include "gl/tree/VirtualTree_Geometry.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace VirtualTree_Geometry {

QRectF nameOverlayFrame(QPointF screenPoint, QSizeF textSize, std::optional<QSizeF> pictureSize,
                        QSize viewSize)
{
    const double sx = std::round(screenPoint.x()), sy = std::round(screenPoint.y());
    double w = textSize.width() + 20.0, h = textSize.height() + 20.0;
    if (pictureSize && pictureSize->width() > 0.0) {
        w += 70.0;
        h = std::max(h, 64.0 * pictureSize->height() / pictureSize->width() + 12.0);
    }
    double left = std::max(sx - w / 2.0, 5.0);
    double top = std::max(double(viewSize.height()) - sy + 20.0, 5.0);
    if (left + w > viewSize.width() - 5.0)
        left = viewSize.width() - w - 5.0;
    if (top + h > viewSize.height() - 5.0)
        top = viewSize.height() - h - 5.0;
    return {left, top, w, h};
}

std::optional<std::uint32_t> nearestHitName(const std::uint32_t *buffer, int words, int hits)
{
    constexpr std::uint32_t never = std::numeric_limits<std::uint32_t>::max();
    std::optional<std::uint32_t> name;
    std::uint32_t best = never;
    const int records = std::min(hits, words / 4);
    for (int i = 0; i < records; ++i) {
        const std::uint32_t *record = buffer + 4 * i;
        const std::uint32_t far = record[2];
        if (far != never && (!name || far < best)) {
            best = far;
            name = record[3];
        }
    }
    return name;
}

Camera cameraOf(const QMatrix4x4 &modelView, float viewportHeight, float verticalFieldOfViewDegrees)
{
    const float halfAngle = verticalFieldOfViewDegrees * 0.5f * 0.017453292f;
    return {modelView, modelView.inverted().map(QVector3D()), viewportHeight / (2.0f * std::tan(halfAngle))};
}

namespace {

LineVertex lineVertex(const Camera &camera, const QVector3D &point, const QVector3D &along, float pixels,
                      GLEngineColor color)
{
    const QVector3D toEye = camera.eye - point;
    QVector3D normal = toEye - QVector3D::dotProduct(toEye, along) * along;
    if (normal.lengthSquared() < 1e-12f)
        normal = toEye;
    normal.normalize();
    // A lit cylinder seen across gives on average 2/π of the light of the line down its middle.
    color.a *= std::min(pixels, 1.0f) * 0.63661977f;
    return {{point.x(), point.y(), point.z()}, {normal.x(), normal.y(), normal.z()}, color};
}

} // namespace

std::optional<TubePart> splitTubeIntoLines(const Camera &camera, const QMatrix4x4 &transform,
                                           std::span<const GLEngineVertex> axis, float radius,
                                           float scaleAcross, GLEngineColor color,
                                           std::vector<LineVertex> &lines)
{
    const TubePart whole;
    if (axis.size() < 2)
        return whole;
    // The rings lie across the axis, so the tube's thickness on the screen at a point is its
    // thickness at unit depth over the point's depth in front of the eye. The depth changes
    // linearly along a straight piece: the piece is thick at one end at most, up to where the
    // depth reaches `thinFrom`.
    const float thinFrom = 2.0f * radius * scaleAcross * camera.pixelsPerUnitAtUnitDepth;
    std::vector<QVector3D> points;
    std::vector<float> depths;
    points.reserve(axis.size());
    depths.reserve(axis.size());
    for (const GLEngineVertex &a : axis) {
        points.push_back(transform.map(QVector3D(a.x, a.y, a.z)));
        depths.push_back(-camera.modelView.map(points.back()).z());
    }
    const auto thin = [&](float depth) { return depth > thinFrom; };
    if (axis.size() > 2 || thin(depths.front()) == thin(depths.back())) {
        if (!std::all_of(depths.begin(), depths.end(), thin))
            return whole;
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            const QVector3D along = (points[i + 1] - points[i]).normalized();
            lines.push_back(lineVertex(camera, points[i], along, thinFrom / depths[i], color));
            lines.push_back(lineVertex(camera, points[i + 1], along, thinFrom / depths[i + 1], color));
        }
        return std::nullopt;
    }
    const float t = (thinFrom - depths.front()) / (depths.back() - depths.front());
    const QVector3D along = (points.back() - points.front()).normalized();
    const QVector3D split = points.front() + t * (points.back() - points.front());
    if (thin(depths.front())) {
        lines.push_back(lineVertex(camera, points.front(), along, thinFrom / depths.front(), color));
        lines.push_back(lineVertex(camera, split, along, 1.0f, color));
        return TubePart{t, 1.0f};
    }
    lines.push_back(lineVertex(camera, split, along, 1.0f, color));
    lines.push_back(lineVertex(camera, points.back(), along, thinFrom / depths.back(), color));
    return TubePart{0.0f, t};
}

std::vector<bool> hiddenInTheirStacks(std::span<const StackedDraw> draws, int stacks, float transmittance)
{
    std::vector<bool> hidden(draws.size(), false);
    if (stacks <= 0)
        return hidden;
    struct Stack {
        int members = 0;
        QRectF screen;
        float nearest = 0.0f, farthest = 0.0f;
        int index = -1; // among the stacks followed, or −1 for one drawn as any object
        // The most light a fragment of this stack's depth that passed at a pixel keeps from the
        // current draw on (see below).
        float through = 1.0f;
    };
    std::vector<Stack> all(static_cast<std::size_t>(stacks));
    const auto stackOf = [&](const StackedDraw &draw) -> Stack * {
        return draw.stack >= 0 && draw.stack < stacks ? &all[static_cast<std::size_t>(draw.stack)] : nullptr;
    };
    for (const StackedDraw &draw : draws)
        if (Stack *stack = stackOf(draw)) {
            const bool first = stack->members++ == 0;
            stack->screen = first ? draw.screen : stack->screen.united(draw.screen);
            stack->nearest = first ? draw.nearest : std::min(stack->nearest, draw.nearest);
            stack->farthest = first ? draw.farthest : std::max(stack->farthest, draw.farthest);
        }
    const auto mayCover = [](const auto &front, const Stack &back) {
        return front.nearest <= back.farthest && front.screen.intersects(back.screen);
    };
    // Only stacks of several members can hide their own; the largest few, and the single boxes
    // over them, so that the overlaps stay cheap. Any other draw counts as an object of its own.
    constexpr std::size_t mostShielding = 256, mostFollowed = 512;
    std::vector<int> followed;
    for (int i = 0; i < stacks; ++i)
        if (all[static_cast<std::size_t>(i)].members > 1)
            followed.push_back(i);
    if (followed.empty())
        return hidden;
    if (followed.size() > mostShielding) {
        std::nth_element(
            followed.begin(), followed.begin() + mostShielding, followed.end(),
            [&](int a, int b) { return all[std::size_t(a)].members > all[std::size_t(b)].members; });
        followed.resize(mostShielding);
    }
    const std::size_t shielding = followed.size();
    for (int i = 0; i < stacks && followed.size() < mostFollowed; ++i) {
        const Stack &single = all[static_cast<std::size_t>(i)];
        if (single.members == 1 && std::any_of(followed.begin(), followed.begin() + std::ptrdiff_t(shielding),
                                               [&](int s) { return mayCover(single, all[std::size_t(s)]); }))
            followed.push_back(i);
    }
    for (std::size_t i = 0; i < followed.size(); ++i)
        all[static_cast<std::size_t>(followed[i])].index = int(i);
    // Of each stack followed, the others followed that it may lie in front of somewhere.
    std::vector<std::vector<int>> covered(followed.size());
    for (std::size_t i = 0; i < followed.size(); ++i)
        for (std::size_t j = 0; j < followed.size(); ++j)
            if (i != j && mayCover(all[std::size_t(followed[j])], all[std::size_t(followed[i])]))
                covered[j].push_back(followed[i]);

    // At a pixel the depth test lets a fragment pass only where it lies no deeper than every
    // fragment that passed there before it. Members of a stack lie at the same depth, so once one of
    // a stack has passed, each later member passes too until something nearer has passed, and from
    // then on that one's stack stands in its place. Whatever passes blends over the draw. `through`
    // of a stack is the most light one of its fragments keeps when, at every draw after it that may
    // lie in front, the worst for it happens: that draw passes or it does not. Walked from the last
    // draw; an object of no stack followed is assumed to keep all light after it.
    bool anyUnder = false;
    for (std::size_t i = draws.size(); i-- > 0;) {
        const StackedDraw &draw = draws[i];
        const float through = 1.0f - std::clamp(draw.alpha, 0.0f, 1.0f);
        Stack *stack = stackOf(draw);
        if (stack && stack->index >= 0) {
            if (stack->through < transmittance) {
                hidden[i] = true; // nothing of it changes the picture: not drawn, it shields nothing
                continue;
            }
            const float after = stack->through;
            for (const int under : covered[std::size_t(stack->index)]) {
                Stack &o = all[std::size_t(under)];
                o.through = std::max(o.through, through * after);
            }
            stack->through = through * after;
            anyUnder = true;
            continue;
        }
        if (!anyUnder)
            continue; // nothing after it to lose light yet
        for (const int s : followed) {
            Stack &o = all[std::size_t(s)];
            if (mayCover(draw, o))
                o.through = std::max(o.through, through);
        }
    }
    return hidden;
}

std::vector<float> alphasOfRuns(std::span<const StackedDraw> draws, const std::vector<bool> &hidden,
                                std::span<const std::array<float, 3>> colours)
{
    std::vector<float> alphas(draws.size(), 0.0f);
    std::size_t first = draws.size(); // of the current run
    float through = 1.0f;
    const auto sameColour = [&](std::size_t a, std::size_t b) {
        for (int c = 0; c < 3; ++c)
            if (std::bit_cast<std::uint32_t>(colours[a][std::size_t(c)]) !=
                std::bit_cast<std::uint32_t>(colours[b][std::size_t(c)]))
                return false;
        return true;
    };
    bool alone = true; // a run of one keeps its own alpha, bit for bit
    const auto endRun = [&] {
        if (first < draws.size())
            alphas[first] = alone ? draws[first].alpha : 1.0f - through;
        first = draws.size();
    };
    for (std::size_t i = 0; i < draws.size(); ++i) {
        if (hidden[i])
            continue;
        const float alpha = std::clamp(draws[i].alpha, 0.0f, 1.0f);
        if (first < draws.size() && draws[i].stack >= 0 && draws[i].stack == draws[first].stack &&
            sameColour(i, first)) {
            through *= 1.0f - alpha;
            alone = false;
            continue;
        }
        endRun();
        if (draws[i].stack < 0) {
            alphas[i] = draws[i].alpha;
            continue;
        }
        first = i;
        through = 1.0f - alpha;
        alone = true;
    }
    endRun();
    return alphas;
}

} // namespace VirtualTree_Geometry
