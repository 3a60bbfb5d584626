#pragma once
// EditTransitionSlice: a transition effect across the cut between two slices of a track, or
// at the start or end of one slice.
//
// It has an item of the canvas's size drawn with the transition's shader from two textures:
// the outputs of two engine filters, each rendering one neighbour's item off screen. While the
// transition's item is on screen the filters are attached and the neighbours leave their own
// items out of the scene's drawing; hiding it detaches the filters again. A constant block
// tells the shader the progress through the transition and the canvas's aspect ratio.
//
// Ownership: the project's transition list and the neighbours (leftTransition/rightTransition)
// hold a transition strongly; it holds its neighbours only weakly, so neither the transition
// nor the undo history keeps a slice alive. A neighbour that died counts as absent.
// Built with create(), which links the neighbours back to the new transition; the project
// links and releases them again as the transition enters and leaves its list.
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>

#include "quelm/gs_constant_buffer.h"
#include "quelm/gs_filter.h"
#include "tressel/ui/view_model/constant_data.h"
#include "tressel/ui/view_model/edit_slice.h"

namespace tressel {

class EditTransitionSlice : public EditSlice {
    struct Token {};

public:
    static std::shared_ptr<EditTransitionSlice> create(std::int64_t duration, std::int64_t start, const QString& shader,
                                                       QSizeF canvasSize, const EditSlicePtr& leftSlice = nullptr,
                                                       const EditSlicePtr& rightSlice = nullptr);

    EditTransitionSlice(Token, std::int64_t duration, std::int64_t start, const QString& shader, QSizeF canvasSize,
                        const EditSlicePtr& leftSlice, const EditSlicePtr& rightSlice);
    ~EditTransitionSlice() override;

    const QString& shader() const { return _shader; }
    // Stores the name and sets it on the item.
    void setShader(const QString& shader);
    QSizeF canvasSize() const { return _canvasSize; }

    // The neighbour before the cut, while it lives.
    EditSlicePtr leftSlice() const { return _leftSlice.lock(); }
    // Moves this transition onto `slice`'s end edge: the former neighbour forgets it, the new
    // one holds it, and the left filter renders the new neighbour's item.
    void setLeftSlice(const EditSlicePtr& slice);
    EditSlicePtr rightSlice() const { return _rightSlice.lock(); }
    void setRightSlice(const EditSlicePtr& slice);

    // Entering the project: the live neighbours hold this transition again, whatever another
    // transition took their edge meanwhile (a drop that replaced this one, an attach).
    void linkNeighbours();
    // Leaving it: the neighbours forget this transition while it keeps knowing them, so that
    // linkNeighbours can give it back.
    void releaseNeighbours();

    // Recorded by the project while a drag of slices runs.
    std::int64_t gap() const { return _gap; }
    void setGap(std::int64_t gap) { _gap = gap; }
    std::int64_t leftPart() const { return _leftPart; }
    void setLeftPart(std::int64_t leftPart) { _leftPart = leftPart; }

    // The gap between the two neighbours (negative when they overlap); 0 unless both live.
    std::int64_t dTime() const;

    bool filtersAttached() const { return _filtersAttached; }
    const quelm::GsFilter& leftFiler() const { return _leftFiler; }
    const quelm::GsFilter& rightFiler() const { return _rightFiler; }
    // The block last written for the shader.
    const TransitionConstantData& constants() const { return _constants; }
    // The block for play time t; a transition of length 0 counts as finished.
    TransitionConstantData constantsAt(std::int64_t t) const;

    EditSliceType type() const override { return EditSliceType::transition; }
    // The pictures come from the neighbours through the filters: nothing to read.
    QCoro::Task<> readFrame(std::int64_t t);
    void updateGraphicsVisible(std::int64_t t) override;

private:
    void _resetGsItem(QSizeF size);
    void _updateFilterAndProgress(std::int64_t t);

    QString _shader;
    QSizeF _canvasSize;
    std::weak_ptr<EditSlice> _leftSlice;
    std::weak_ptr<EditSlice> _rightSlice;
    std::int64_t _gap = 0;
    std::int64_t _leftPart = 0;
    quelm::GsFilter _leftFiler;
    quelm::GsFilter _rightFiler;
    std::optional<quelm::GsConstantBuffer> _constantBuffer;
    TransitionConstantData _constants;
    bool _filtersAttached = false;
};

using EditTransitionSlicePtr = std::shared_ptr<EditTransitionSlice>;

} // namespace tressel
